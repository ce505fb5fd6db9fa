#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <cstdlib>
#include <map>
#include <optional>
#include <fstream>

#include "platform/paths.h"
#include "support/synth.h"

namespace paths_test {

using namespace sorvane;
namespace fs = std::filesystem;

namespace {
// Sets environment variables for one test and restores them after.
class EnvGuard {
public:
    void set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name, value, 1); else ::unsetenv(name);
    }
    ~EnvGuard() {
        for (auto& [k, v] : saved_) {
            if (v) ::setenv(k.c_str(), v->c_str(), 1); else ::unsetenv(k.c_str());
        }
        paths::setHomeForTesting({});
    }
private:
    std::map<std::string, std::optional<std::string>> saved_;
};
}  // namespace

TEST(Paths, StandardizedIsLexical) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"/a/b/../c/./d.mp3", "/a/c/d.mp3"}, {"//a///b//", "/a/b"}, {"/..", "/"}, {"/a/../../b", "/b"},
        {"/", "/"}, {"/a/.", "/a"}, {"/Música/é.mp3", "/Música/é.mp3"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(paths::standardized(c.in), c.out) << c.in;

    // Links are never followed.
    test::TempDir dir;
    fs::create_directories(dir / "real/sub");
    fs::create_directory_symlink(dir / "real/sub", dir / "link");
    std::string viaLink = (dir / "link/../x").string();
    EXPECT_EQ(paths::standardized(viaLink), paths::standardized(dir.path().string()) + "/x");
    EXPECT_EQ(paths::standardized("rel/x"), paths::standardized(fs::current_path().string() + "/rel/x"));
}

TEST(Paths, IsInside) {
    EXPECT_TRUE(paths::isInside("/Music", "/Music/a.mp3"));
    EXPECT_TRUE(paths::isInside("/Music/", "/Music"));
    EXPECT_TRUE(paths::isInside("/", "/etc/passwd"));
    EXPECT_FALSE(paths::isInside("/Music", "/Musical/a.mp3"));
    EXPECT_FALSE(paths::isInside("/Music", "/Music/../etc/passwd"));
    EXPECT_FALSE(paths::isInside("/Music/x", "/Music"));
}

TEST(Paths, XdgFoldersAndInjectedHome) {
    EnvGuard env;
    env.set("HOME", "/home/dj");
    env.set("XDG_DATA_HOME", "/data");
    env.set("XDG_CONFIG_HOME", "");
    env.set("XDG_MUSIC_DIR", nullptr);
    EXPECT_EQ(paths::applicationSupport(), fs::path("/data/Sorvane"));
    EXPECT_EQ(paths::config(), fs::path("/home/dj/.config/Sorvane"));  // empty counts as unset
    env.set("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(paths::applicationSupport(), fs::path("/home/dj/.local/share/Sorvane"));
    env.set("XDG_DATA_HOME", "/data");

    // An injected home ignores the XDG variables and reads user-dirs.dirs under that home.
    test::TempDir home;
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config/user-dirs.dirs") << "# comment\nXDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_DESKTOP_DIR=\"/abs/Desk\"\n";
    paths::setHomeForTesting(home.path());
    EXPECT_EQ(paths::home(), home.path());
    EXPECT_EQ(paths::applicationSupport(), home / ".local/share/Sorvane");
    EXPECT_EQ(paths::config(), home / ".config/Sorvane");
    EXPECT_EQ(paths::music(), home / "Musik/Sorvane");
    EXPECT_EQ(paths::userMusic(), home / "Musik");
    EXPECT_EQ(paths::desktop(), fs::path("/abs/Desk"));
    EXPECT_EQ(paths::documents(), home / "Documents/Sorvane");
    EXPECT_EQ(paths::movies(), home / "Videos/Sorvane");
    EXPECT_EQ(paths::storeFolder("Groove"), home / ".local/share/Sorvane/Groove");
    paths::setHomeForTesting({});
    EXPECT_EQ(paths::home(), fs::path("/home/dj"));
}

// user-dirs.dirs is read at start: a FIFO there once blocked it for ever, a device read on and on.
TEST(Paths, UserDirsThatIsNoFileFallsBack) {
    test::TempDir home;
    fs::create_directories(home / ".config");
    paths::setHomeForTesting(home.path());
    ASSERT_EQ(::mkfifo((home / ".config/user-dirs.dirs").c_str(), 0600), 0);
    auto pending = std::async(std::launch::async, [] { return paths::userMusic(); });
    if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "reading a FIFO blocked";
        const int fd = ::open((home / ".config/user-dirs.dirs").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        pending.wait();
    } else {
        EXPECT_EQ(pending.get(), home / "Music");
    }
    fs::remove(home / ".config/user-dirs.dirs");
    fs::create_symlink("/dev/zero", home / ".config/user-dirs.dirs");
    EXPECT_EQ(paths::userMusic(), home / "Music");
    paths::setHomeForTesting({});
}

TEST(Paths, StoreVariablesMoveStoresAndEmptyCountsAsUnset) {
    EnvGuard env;
    test::TempDir home;
    paths::setHomeForTesting(home.path());
    struct Case { const char* var; fs::path (*get)(); const char* folder; };
    const Case cases[] = {
        {"SORVANE_LIBRARY_STORE", paths::libraryStore, "Library"},
        {"SORVANE_ANALYSIS_CACHE", paths::analysisCache, "Analysis"},
        {"SORVANE_CUE_STORE", paths::cueStore, "Cues"},
        {"SORVANE_TRACK_EDITS", paths::trackEdits, "TrackEdits"},
        {"SORVANE_RADAR_CACHE", paths::radarCache, "RadarEmbedding"},
        {"SORVANE_STEMS_CACHE", paths::stemsCache, "Stems"},
        {"SORVANE_CLOUD_STATE", paths::cloudState, "Cloud"},
    };
    for (const auto& c : cases) {
        env.set(c.var, "/elsewhere/store");
        EXPECT_EQ(c.get(), fs::path("/elsewhere/store")) << c.var;
        env.set(c.var, "");
        EXPECT_EQ(c.get(), home / ".local/share/Sorvane" / c.folder) << c.var;
        env.set(c.var, nullptr);
        EXPECT_EQ(c.get(), home / ".local/share/Sorvane" / c.folder) << c.var;
    }
    EXPECT_FALSE(fs::exists(home / ".local"));  // nothing is created
}

}  // namespace paths_test
