#include <gtest/gtest.h>

#include <limits>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <zip.h>

#include "library/backup/library_backup.h"
#include "library/store/library_store_file.h"
#include "platform/atomic_file.h"
#include "platform/json.h"
#include "support/synth.h"

namespace sorvane {
namespace library_backup_test {
namespace {

namespace fs = std::filesystem;
using FailureKind = LibraryBackup::Failure::Kind;

void put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string get(const fs::path& p) {
    auto r = readFile(p);
    return r ? *r : std::string("<missing>");
}

// A home with a library, cues and analyses.
struct Home {
    test::TempDir dir;
    LibraryBackup::DataFolders data;
    LibraryStore store;
    Home() {
        data.folders = {{"Library", dir / "Sorvane/Library"},
                        {"Cues", dir / "Sorvane/Cues"},
                        {"Analysis", dir / "Sorvane/Analysis"}};
        PathIndex index;
        const std::string id = store.ensureTrack(dir / "music/a.mp3", index, 1.0, true);
        store.tracks.at(id).edit.title = "A";
        store.recordPlay(id, 700000000, TimeZone::utc());
        EXPECT_TRUE(LibraryStoreFile::save(store, data.folders["Library"], false).ok());
        put(data.folders["Cues"] / "0123456789abcdef.json", R"({"hot":[1.5]})");
        put(data.folders["Analysis"] / "ffee.json", R"({"version":5})");
        put(data.folders["Analysis"] / "nested/deeper.json", "{}");
        put(dir / "music/a.mp3", "ID3 audio a");
        put(dir / "other/a.mp3", "ID3 audio other a");
    }
};

// Writes a ZIP archive of the given entries (name → bytes; a trailing "/" makes a folder).
void writeZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
              const std::string& linkEntry = {}) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : entries) {
        if (name.back() == '/') {
            zip_dir_add(z, name.c_str(), ZIP_FL_ENC_RAW);
            continue;
        }
        void* copy = malloc(bytes.size() + 1);
        memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* src = zip_source_buffer(z, copy, bytes.size(), 1);
        const zip_int64_t i = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_RAW);
        ASSERT_GE(i, 0) << name;
        if (name == linkEntry)
            zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}

std::string manifest(const std::string& music = "{}", const std::string& format = "sorvane-backup") {
    return R"({"created":"2024-01-01T00:00:00Z","folders":["Library"],"format":")" + format +
           R"(","music":)" + music + R"(,"version":2})";
}

TEST(LibraryBackup, BackupThenRestoreGivesBackTheSameData) {
    Home home;
    const fs::path archive = home.dir / "backups/backup.zip";
    put(archive, "an older backup");
    const auto made = LibraryBackup::create(archive, home.data,
                                            {home.dir / "music/a.mp3", home.dir / "gone.mp3", home.dir / "other/a.mp3"},
                                            1000.0);
    ASSERT_TRUE(made.ok()) << made.error().description();
    EXPECT_EQ(*made, (LibraryBackup::Summary{4, 2, 1}));
    EXPECT_EQ(fs::directory_iterator(archive.parent_path()) != fs::directory_iterator(), true);
    EXPECT_EQ(std::distance(fs::directory_iterator(archive.parent_path()), fs::directory_iterator()), 1);

    // The user then changes and loses things.
    put(home.data.folders["Cues"] / "0123456789abcdef.json", "changed");
    fs::remove_all(home.data.folders["Analysis"]);
    fs::remove(home.dir / "music/a.mp3");
    LibraryStore changed = home.store;
    changed.tagList = {"x"};
    ASSERT_TRUE(LibraryStoreFile::save(changed, home.data.folders["Library"], false).ok());

    const auto restored =
        LibraryBackup::restore(archive, home.data, home.dir / "kept", {home.dir / "music", home.dir / "other"});
    ASSERT_TRUE(restored.ok()) << restored.error().description();
    EXPECT_EQ(restored->dataFiles, 4);
    EXPECT_EQ(restored->musicFiles, 1);     // a.mp3 came back
    EXPECT_EQ(restored->musicSkipped, 1);   // other/a.mp3 is still there and is not overwritten
    auto [store, outcome] = LibraryStoreFile::load(home.data.folders["Library"]);
    EXPECT_EQ(outcome, LibraryStoreFile::Outcome::loaded());
    EXPECT_EQ(store, home.store);
    EXPECT_EQ(get(home.data.folders["Cues"] / "0123456789abcdef.json"), R"({"hot":[1.5]})");
    EXPECT_EQ(get(home.data.folders["Analysis"] / "nested/deeper.json"), "{}");
    EXPECT_EQ(get(home.dir / "music/a.mp3"), "ID3 audio a");
    EXPECT_EQ(get(home.dir / "other/a.mp3"), "ID3 audio other a");
    // The replaced live folders were kept aside.
    EXPECT_EQ(get(home.dir / "kept/Cues/0123456789abcdef.json"), "changed");
    EXPECT_FALSE(fs::exists(home.dir / "kept/Analysis"));
}

TEST(LibraryBackup, ManifestForm) {
    Home home;
    const fs::path archive = home.dir / "b.zip";
    LibraryBackup::DataFolders data = home.data;
    data.folders["Missing"] = home.dir / "nothing-here";
    ASSERT_TRUE(LibraryBackup::create(archive, data, {}, 0.0).ok());
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(z, nullptr);
    EXPECT_LT(zip_name_locate(z, "Music/", 0), 0);
    EXPECT_LT(zip_name_locate(z, "Missing/", 0), 0);
    zip_stat_t st;
    ASSERT_EQ(zip_stat(z, "manifest.json", 0, &st), 0);
    std::string text(st.size, '\0');
    zip_file_t* f = zip_fopen(z, "manifest.json", 0);
    zip_fread(f, text.data(), st.size);
    zip_fclose(f);
    zip_discard(z);
    const Json m = Json::parse(text);
    EXPECT_EQ(m["created"], "2001-01-01T00:00:00Z");
    EXPECT_EQ(m["folders"], Json::parse(R"(["Analysis","Cues","Library","Missing"])"));
    EXPECT_EQ(m["format"], "sorvane-backup");
    EXPECT_EQ(m["music"], Json::object());
    EXPECT_EQ(m["version"], 1);
    EXPECT_NE(text.find('\n'), std::string::npos);  // pretty-printed

    // A date the manifest cannot carry would make the backup unrestorable: refused, old archive kept.
    const auto before = fs::file_size(archive);
    EXPECT_FALSE(LibraryBackup::create(archive, data, {}, std::numeric_limits<double>::quiet_NaN()).ok());
    EXPECT_EQ(fs::file_size(archive), before);

    // A data folder that cannot be looked at is not left out silently.
    fs::create_directory_symlink(home.dir / "loop", home.dir / "loop");
    data.folders["Cues"] = home.dir / "loop" / "Cues";
    EXPECT_FALSE(LibraryBackup::create(archive, data, {}, 0.0).ok());
    EXPECT_EQ(fs::file_size(archive), before);
}

TEST(LibraryBackup, CraftedArchivesAreRefusedAndWriteNothing) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string link;
        FailureKind kind;
    };
    const std::vector<Row> rows = {
        {"zip slip", {{"manifest.json", manifest()}, {"../../escaped.txt", "x"}}, "", FailureKind::unsafeArchive},
        {"inner dot-dot", {{"manifest.json", manifest()}, {"Library/../../escaped.txt", "x"}}, "",
         FailureKind::unsafeArchive},
        {"absolute", {{"manifest.json", manifest()}, {"/tmp/escaped.txt", "x"}}, "", FailureKind::unsafeArchive},
        {"link", {{"manifest.json", manifest()}, {"Library/link", "/etc"}}, "Library/link", FailureKind::unsafeArchive},
        {"music name with a folder",
         {{"manifest.json", manifest(R"({"../x":"/tmp/sorvane-escape.mp3"})")}, {"Music/a", "x"}}, "",
         FailureKind::unsafeArchive},
        {"music target not normal",
         {{"manifest.json", manifest(R"({"000001-a.mp3":"/tmp/../etc/sorvane-escape.mp3"})")}}, "",
         FailureKind::unsafeArchive},
        {"music target relative", {{"manifest.json", manifest(R"({"000001-a.mp3":"rel/a.mp3"})")}}, "",
         FailureKind::unsafeArchive},
        {"music target with a NUL before the extension",
         {{"manifest.json", manifest(R"({"000001-a.mp3":"/tmp/sorvane-escape.sh\u0000.mp3"})")}}, "",
         FailureKind::unsafeArchive},
        {"no manifest", {{"Library/library.json", "{}"}}, "", FailureKind::notABackup},
        {"wrong format", {{"manifest.json", manifest("{}", "other")}}, "", FailureKind::notABackup},
        {"manifest missing a key", {{"manifest.json", R"({"format":"sorvane-backup","folders":[],"music":{}})"}}, "",
         FailureKind::notABackup},
        {"damaged library", {{"manifest.json", manifest()}, {"Library/library.json", "{broken"}}, "",
         FailureKind::unreadableLibrary},
        {"newer library", {{"manifest.json", manifest()}, {"Library/library.json", R"({"version":2})"}}, "",
         FailureKind::unreadableLibrary},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Home home;
        const fs::path archive = home.dir / "crafted.zip";
        writeZip(archive, row.entries, row.link);
        const std::string before = get(home.data.folders["Library"] / "library.json");
        const auto r = LibraryBackup::restore(archive, home.data, home.dir / "kept", {});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, row.kind) << r.error().description();
        EXPECT_EQ(get(home.data.folders["Library"] / "library.json"), before);
        EXPECT_FALSE(fs::exists(home.dir / "kept"));
        EXPECT_FALSE(fs::exists(home.dir.path().parent_path() / "escaped.txt"));
        EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
    }
    EXPECT_EQ((LibraryBackup::Failure{FailureKind::notABackup, ""}.description()), "not a Sorvane backup");
}

TEST(LibraryBackup, NewerManifestVersionAndUnknownFoldersAreAccepted) {
    Home home;
    const fs::path archive = home.dir / "v2.zip";
    writeZip(archive, {{"manifest.json", R"({"created":"2024-01-01T00:00:00Z","folders":["Library","Strange"],)"
                                         R"("format":"sorvane-backup","music":{},"version":2})"},
                       {"Library/", ""},
                       {"Strange/x", "y"}});
    const auto r = LibraryBackup::restore(archive, home.data, home.dir / "kept", {});
    ASSERT_TRUE(r.ok()) << r.error().description();
    // The Library folder of the backup held no library file: it now replaces the live one.
    EXPECT_FALSE(fs::exists(home.data.folders["Library"] / "library.json"));
    EXPECT_TRUE(fs::exists(home.dir / "kept/Library/library.json"));
    EXPECT_TRUE(fs::exists(home.data.folders["Cues"] / "0123456789abcdef.json"));
}

TEST(LibraryBackup, FailedRestoreRollsBackEveryFolder) {
    Home home;
    const fs::path archive = home.dir / "b.zip";
    ASSERT_TRUE(LibraryBackup::create(archive, home.data, {}, 0.0).ok());
    put(home.data.folders["Library"] / "library.json", R"({"tagList":["live"]})");
    fs::remove_all(home.data.folders["Analysis"]);  // restored into an empty place first
    // "Library" cannot be moved aside: the keep folder already holds one.
    put(home.dir / "kept/Library/old", "x");
    const auto r = LibraryBackup::restore(archive, home.data, home.dir / "kept", {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(get(home.data.folders["Library"] / "library.json"), R"({"tagList":["live"]})");
    EXPECT_FALSE(fs::exists(home.data.folders["Analysis"]));  // the restored folder was taken back
    EXPECT_TRUE(fs::exists(home.data.folders["Cues"] / "0123456789abcdef.json"));
    EXPECT_FALSE(fs::exists(home.dir / "kept/Analysis"));
    EXPECT_FALSE(fs::exists(home.dir / "kept/Cues"));
}

TEST(LibraryBackup, RestoreAcrossFileSystemsCopiesAndDeletes) {
    // Unpacking happens in the temporary folder; pointing it at another file system makes every
    // move a copy and delete.
    std::error_code ec;
    if (!fs::is_directory("/dev/shm", ec) || ::access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no /dev/shm";
    Home home;
    const fs::path archive = home.dir / "b.zip";
    ASSERT_TRUE(LibraryBackup::create(archive, home.data, {}, 0.0).ok());
    put(home.data.folders["Cues"] / "0123456789abcdef.json", "changed");
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("TMPDIR", "/dev/shm", 1);
    const auto r = LibraryBackup::restore(archive, home.data, home.dir / "kept", {});
    if (old != nullptr) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    ASSERT_TRUE(r.ok()) << r.error().description();
    EXPECT_EQ(get(home.data.folders["Cues"] / "0123456789abcdef.json"), R"({"hot":[1.5]})");
    EXPECT_EQ(get(home.dir / "kept/Cues/0123456789abcdef.json"), "changed");
    EXPECT_EQ(r->dataFiles, 4);
}

TEST(LibraryBackup, MusicGoesBackOnlyBelowConfirmedFoldersAsNewAudioFiles) {
    Home home;
    const fs::path music = home.dir / "music";
    fs::create_directories(home.dir / "outside");
    fs::create_directory_symlink(home.dir / "outside", music / "link");
    const std::vector<std::pair<std::string, std::string>> targets = {
        {"000000-a.mp3", "music/new/deeper/a.mp3"},
        {"000001-x.desktop", ".config/autostart/x.desktop"},
        {"000002-evil.sh", "music/evil.sh"},
        {"000003-a.mp3", "music/a.mp3"},
        {"000004-l.mp3", "music/link/l.mp3"},
        {"000005-m.mp3", "musicx/m.mp3"},
        {"000006-b.FLAC", "other/b.FLAC"},
    };
    Json musicMap = Json::object();
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [name, rel] : targets) {
        musicMap[name] = (home.dir / rel).string();
        entries.emplace_back("Music/" + name, "bytes of " + name);
    }
    entries.insert(entries.begin(), {"manifest.json", manifest(musicMap.dump())});
    const fs::path archive = home.dir / "crafted.zip";
    writeZip(archive, entries);

    // What the application shows before it asks.
    const auto folders = LibraryBackup::musicFolders(archive);
    ASSERT_TRUE(folders.ok()) << folders.error().description();
    EXPECT_EQ(*folders, (std::vector<fs::path>{home.dir / ".config/autostart", music, music / "link",
                                               music / "new/deeper", home.dir / "musicx", home.dir / "other"}));

    const auto r = LibraryBackup::restore(archive, home.data, home.dir / "kept", {music, home.dir / "other/"});
    ASSERT_TRUE(r.ok()) << r.error().description();
    EXPECT_EQ(r->musicFiles, 2);
    EXPECT_EQ(r->musicSkipped, 5);
    EXPECT_EQ(get(music / "new/deeper/a.mp3"), "bytes of 000000-a.mp3");
    EXPECT_EQ(get(home.dir / "other/b.FLAC"), "bytes of 000006-b.FLAC");
    EXPECT_FALSE(fs::exists(home.dir / ".config"));        // not a confirmed folder
    EXPECT_FALSE(fs::exists(music / "evil.sh"));           // not an audio file
    EXPECT_EQ(get(music / "a.mp3"), "ID3 audio a");        // never over an existing file
    EXPECT_FALSE(fs::exists(home.dir / "outside/l.mp3"));  // never through a link
    EXPECT_FALSE(fs::exists(home.dir / "musicx"));         // a name that only starts like the folder

    // Nothing confirmed: no music at all.
    fs::remove_all(music / "new");
    const auto none = LibraryBackup::restore(archive, home.data, home.dir / "kept2", {});
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->musicFiles, 0);
    EXPECT_EQ(none->musicSkipped, 7);
    EXPECT_FALSE(fs::exists(music / "new"));

    put(home.dir / "not-a-backup.zip", "x");
    EXPECT_FALSE(LibraryBackup::musicFolders(home.dir / "not-a-backup.zip").ok());
}

TEST(LibraryBackup, MusicFileNamesThatAreNotUTF8AreBackedUpAndRestoredExactly) {
    Home home;
    const fs::path latin1 = home.dir / "music/\xE9t\xE9.mp3";
    put(latin1, "summer");
    const fs::path archive = home.dir / "b.zip";
    const auto made = LibraryBackup::create(archive, home.data, {home.dir / "music/a.mp3", latin1}, 0.0);
    ASSERT_TRUE(made.ok()) << made.error().description();
    EXPECT_EQ(made->musicFiles, 2);
    EXPECT_EQ(made->dataFiles, 4);

    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(z, nullptr);
    EXPECT_GE(zip_name_locate(z, "Music/000001-\xEF\xBF\xBDt\xEF\xBF\xBD.mp3", 0), 0);
    zip_discard(z);

    fs::remove(latin1);
    fs::remove(home.dir / "music/a.mp3");
    const auto restored = LibraryBackup::restore(archive, home.data, home.dir / "kept", {home.dir / "music"});
    ASSERT_TRUE(restored.ok()) << restored.error().description();
    EXPECT_EQ(restored->musicFiles, 2);
    EXPECT_EQ(get(latin1), "summer");
    EXPECT_EQ(get(home.dir / "music/a.mp3"), "ID3 audio a");
    const auto folders = LibraryBackup::musicFolders(archive);
    ASSERT_TRUE(folders.ok());
    EXPECT_EQ(*folders, std::vector<fs::path>{home.dir / "music"});
}

TEST(LibraryBackup, MusicNames) {
    EXPECT_TRUE(LibraryBackup::isMusicName("000017-Intro.mp3"));
    EXPECT_TRUE(LibraryBackup::isMusicName("1000000-Intro.mp3"));  // the millionth file and later
    for (const char* bad : {"17-Intro.mp3", "000017-", "000017-..", "000017-a/b", "00001x-a", "../000017-a"})
        EXPECT_FALSE(LibraryBackup::isMusicName(bad)) << bad;
}

}  // namespace
}  // namespace library_backup_test
}  // namespace sorvane
