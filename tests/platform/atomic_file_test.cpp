#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "support/synth.h"

namespace atomic_file_test {

using namespace sorvane;
namespace fs = std::filesystem;

namespace {
std::set<std::string> names(const fs::path& dir) {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(dir)) s.insert(e.path().filename().string());
    return s;
}
}  // namespace

TEST(AtomicFile, WritesReplacesAndKeepsModeBits) {
    test::TempDir dir;
    fs::path f = dir / "a.json";
    ASSERT_TRUE(writeFileAtomically(f, std::string_view("first")).ok());
    EXPECT_EQ(readFile(f).value(), "first");
    ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
    ASSERT_TRUE(writeFileAtomically(f, std::vector<uint8_t>{'x', 0, 'y'}).ok());
    EXPECT_EQ(readFile(f).value(), std::string("x\0y", 3));
    struct stat st{};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(names(dir.path()), std::set<std::string>{"a.json"});  // no temp left behind
}

// A target whose name is as long as the file system allows (255 bytes) is written and replaced
// like any other: the temp file's name must not outgrow the limit.
TEST(AtomicFile, LongestFileNamesAreWritten) {
    test::TempDir dir;
    std::string name;
    for (int i = 0; i < 120; ++i) name += "\xC3\xA9";  // "é"
    name += std::string(255 - name.size(), 'x');
    fs::path f = dir / name;
    ASSERT_TRUE(writeFileAtomically(f, std::string_view("first")).ok());
    ASSERT_TRUE(writeFileAtomically(f, std::string_view("second")).ok());
    EXPECT_EQ(readFile(f).value(), "second");
    EXPECT_EQ(names(dir.path()), std::set<std::string>{name});
}

TEST(AtomicFile, MissingFolderAndNonRegularTargetsAreTypedErrors) {
    test::TempDir dir;
    auto r = writeFileAtomically(dir / "no/such/x.json", std::string_view("x"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, FileError::Kind::notFound);

    fs::create_directory(dir / "sub");
    auto d = writeFileAtomically(dir / "sub", std::string_view("x"));
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().kind, FileError::Kind::notRegular);
    EXPECT_TRUE(fs::is_directory(dir / "sub"));

    EXPECT_EQ(readFile(dir / "missing").error().kind, FileError::Kind::notFound);
    EXPECT_EQ(readFile(dir / "sub").error().kind, FileError::Kind::notRegular);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(readFile(dir / "fifo").error().kind, FileError::Kind::notRegular);  // and does not block
    EXPECT_EQ(names(dir.path()), (std::set<std::string>{"fifo", "sub"}));
}

// Root ignores folder permissions, so the write runs in a child that drops to an unprivileged user
// when needed.
TEST(AtomicFile, UnwritableFolderIsAPermissionError) {
    test::TempDir dir;
    fs::path ro = dir / "ro";
    fs::create_directory(ro);
    ASSERT_TRUE(writeFileAtomically(ro / "f", std::string_view("old")).ok());
    ASSERT_EQ(::chmod(ro.c_str(), 0555), 0);
    ::chmod(dir.path().c_str(), 0755);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        auto r = writeFileAtomically(ro / "f", std::string_view("new"));
        ::_exit(r.ok() ? 1 : (r.error().kind == FileError::Kind::permission ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::chmod(ro.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(ro / "f").value(), "old");
    EXPECT_EQ(names(ro), std::set<std::string>{"f"});
}

// A write that runs out of room (here: the file size limit) fails as noSpace, keeps the old file
// whole and leaves no temp file. Run in a child so the limit does not touch the test process.
TEST(AtomicFile, FullDiskKeepsOldFileAndLeavesNoTemp) {
    test::TempDir dir;
    fs::path f = dir / "lib.json";
    ASSERT_TRUE(writeFileAtomically(f, std::string_view("old content")).ok());
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        auto r = writeFileAtomically(f, std::string(100000, 'x'));
        ::_exit(r.ok() ? 1 : (r.error().kind == FileError::Kind::noSpace ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(f).value(), "old content");
    EXPECT_EQ(names(dir.path()), std::set<std::string>{"lib.json"});
}

// A file larger than the memory the process may use is a typed error, not a crash. The child
// caps its address space; the file is sparse, so it takes no disk space.
TEST(AtomicFile, FileTooLargeToHoldIsAnError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators do not run under an address-space cap";
#endif
    test::TempDir dir;
    fs::path f = dir / "huge.bin";
    ASSERT_TRUE(writeFileAtomically(f, std::string_view("x")).ok());
    fs::resize_file(f, uintmax_t(4) << 30);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct rlimit lim{uintmax_t(1) << 30, uintmax_t(1) << 30};
        ::setrlimit(RLIMIT_AS, &lim);
        auto r = readFile(f);
        ::_exit(r.ok() ? 1 : (r.error().kind == FileError::Kind::io ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(AtomicFile, EnsureDirectory) {
    test::TempDir dir;
    EXPECT_TRUE(ensureDirectory(dir / "a/b/c").ok());
    EXPECT_TRUE(ensureDirectory(dir / "a/b/c").ok());
    ASSERT_TRUE(writeFileAtomically(dir / "file", std::string_view("x")).ok());
    EXPECT_FALSE(ensureDirectory(dir / "file").ok());
    EXPECT_FALSE(ensureDirectory(dir / "file/sub").ok());
}

}  // namespace atomic_file_test
