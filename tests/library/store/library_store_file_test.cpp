#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "library/store/library_store_file.h"
#include "platform/atomic_file.h"
#include "support/synth.h"
#include "platform/json.h"

namespace sorvane {
namespace library_store_file_test {
namespace {

namespace fs = std::filesystem;
using Kind = LibraryStoreFile::Outcome::Kind;

std::pair<LibraryStore, LibraryStoreFile::Outcome> decode(const std::string& text) {
    return LibraryStoreFile::decode(text);
}

TEST(LibraryStoreFile, MissingFileIsFreshAndEmptyObjectIsTheNewStore) {
    test::TempDir dir;
    auto [fresh, outcome] = LibraryStoreFile::load(dir.path());
    EXPECT_EQ(outcome, LibraryStoreFile::Outcome::fresh());
    EXPECT_EQ(fresh, LibraryStore{});
    EXPECT_EQ(fresh.version, 1);
    EXPECT_EQ(fresh.palette.size(), 12u);
    ASSERT_EQ(fresh.myTagCategories.size(), 4u);
    EXPECT_EQ(fresh.myTagCategories[0].tags[0].id, "genre.0");
    EXPECT_EQ(fresh.myTagCategories[0].tags[0].name, "Acid House");
    EXPECT_EQ(fresh.myTagCategories[2].tags[7].id, "situation.7");
    EXPECT_EQ(fresh.myTagCategories[2].tags[7].name, "Build down");
    EXPECT_TRUE(fresh.myTagCategories[3].tags.empty());

    auto [empty, o2] = decode("{}");
    EXPECT_EQ(o2, LibraryStoreFile::Outcome::loaded());
    EXPECT_EQ(empty, LibraryStore{});
}

// One row per fragment: the fragment is the whole file.
struct ToleranceRow {
    const char* name;
    std::string json;
    Kind outcome;
    std::function<void(const LibraryStore&)> check;
};

const char* kTrack = R"("T1":{"id":"T1","path":"/m/a.mp3")";

TEST(LibraryStoreFile, ToleranceTable) {
    const std::vector<ToleranceRow> rows = {
        {"palette of 3 is padded", R"({"palette":["A",null,"B"]})", Kind::loaded,
         [](const LibraryStore& s) {
             ASSERT_EQ(s.palette.size(), 12u);
             EXPECT_EQ(s.palette[0], "A");
             EXPECT_FALSE(s.palette[1]);
             EXPECT_EQ(s.palette[2], "B");
             EXPECT_FALSE(s.palette[11]);
         }},
        {"palette of 15 stays", R"({"palette":[null,null,null,null,null,null,null,null,null,null,null,null,null,null,"X"]})",
         Kind::loaded, [](const LibraryStore& s) { EXPECT_EQ(s.palette.size(), 15u); }},
        {"paletteBank 7 clamps", R"({"paletteBank":7})", Kind::loaded,
         [](const LibraryStore& s) { EXPECT_EQ(s.paletteBank, 2); }},
        {"numbers past the double range in lenient places",
         R"({"paletteBank":1e400,"tagList":[1e999],"matchingPairs":[{"a":"x","b":1e400}],)"
         R"("playlists":[{"id":"P","kind":-1e999}]})",
         Kind::loaded, [](const LibraryStore& s) {
             EXPECT_EQ(s.paletteBank, 0);
             EXPECT_TRUE(s.tagList.empty());
             EXPECT_TRUE(s.matchingPairs.empty());
             ASSERT_EQ(s.playlists.size(), 1u);
             EXPECT_EQ(s.playlists[0].kind, PlaylistNode::Kind::playlist);
         }},
        {"broken text in a lenient place fails the file", R"({"matchingPairs":[{"a":"x",}]})", Kind::unreadable,
         nullptr},
        {"paletteBank -3 clamps", R"({"paletteBank":-3})", Kind::loaded,
         [](const LibraryStore& s) { EXPECT_EQ(s.paletteBank, 0); }},
        {"paletteBank text is 0", R"({"paletteBank":"two","tagList":["T1"]})", Kind::loaded,
         [](const LibraryStore& s) {
             EXPECT_EQ(s.paletteBank, 0);
             EXPECT_EQ(s.tagList, std::vector<std::string>{"T1"});
         }},
        {"tagList number is empty", R"({"tagList":5,"relocateFolders":["/x"]})", Kind::loaded,
         [](const LibraryStore& s) {
             EXPECT_TRUE(s.tagList.empty());
             EXPECT_EQ(s.relocateFolders, std::vector<std::string>{"/x"});
         }},
        {"tagList with one bad element is empty", R"({"tagList":["a",1]})", Kind::loaded,
         [](const LibraryStore& s) { EXPECT_TRUE(s.tagList.empty()); }},
        {"relocateFolders number is unreadable", R"({"relocateFolders":5})", Kind::unreadable, nullptr},
        {"relatedConditions with a bad element is empty",
         R"({"relatedConditions":[{"id":"a","name":"n","criteria":[],"matchAll":true},{"id":"b"}],"tracks":{)" +
             std::string() + "}}",
         Kind::loaded, [](const LibraryStore& s) { EXPECT_TRUE(s.relatedConditions.empty()); }},
        {"relatedFolders wrong type is empty", R"({"relatedFolders":{}})", Kind::loaded,
         [](const LibraryStore& s) { EXPECT_TRUE(s.relatedFolders.empty()); }},
        {"matchingPairs missing b is empty", R"({"matchingPairs":[{"a":"x"}]})", Kind::loaded,
         [](const LibraryStore& s) { EXPECT_TRUE(s.matchingPairs.empty()); }},
        {"relatedPresetsMade text is false", R"({"relatedPresetsMade":"yes"})", Kind::loaded,
         [](const LibraryStore& s) { EXPECT_FALSE(s.relatedPresetsMade); }},
        {"samplerInfo drops only an entry with mode 3", R"({"samplerInfo":{"T1":{"mode":1},"T2":{"mode":3}}})",
         Kind::loaded, [](const LibraryStore& s) {
             ASSERT_EQ(s.samplerInfo.size(), 1u);
             EXPECT_EQ(s.samplerInfo.at("T1").mode, SamplerTrackMode::oneShot);
         }},
        {"samplerInfo readable", R"({"samplerInfo":{"T1":{"mode":2}}})", Kind::loaded,
         [](const LibraryStore& s) { EXPECT_EQ(s.samplerInfo.at("T1").mode, SamplerTrackMode::loop); }},
        {"appleMusicLibrary number is unreadable", R"({"appleMusicLibrary":1})", Kind::unreadable, nullptr},
        {"null reads as missing", R"({"version":null,"myTagCategories":null,"appleMusicLibrary":null})", Kind::loaded,
         [](const LibraryStore& s) { EXPECT_EQ(s, LibraryStore{}); }},
        {"track defaults", std::string("{\"tracks\":{") + kTrack + "}}}", Kind::loaded,
         [](const LibraryStore& s) {
             const auto& t = s.tracks.at("T1");
             EXPECT_FALSE(t.inCollection);
             EXPECT_FALSE(t.removed);
             EXPECT_TRUE(t.edit.isEmpty());
             EXPECT_EQ(t.playCount, 0);
             EXPECT_FALSE(t.added);
             EXPECT_FALSE(t.size);
         }},
        {"track without path is unreadable", R"({"tracks":{"T1":{"id":"T1"}}})", Kind::unreadable, nullptr},
        {"track with text playCount is unreadable", std::string("{\"tracks\":{") + kTrack + ",\"playCount\":\"3\"}}}",
         Kind::unreadable, nullptr},
        {"edit with a number title is unreadable", std::string("{\"tracks\":{") + kTrack + ",\"edit\":{\"title\":3}}}}",
         Kind::unreadable, nullptr},
        {"unknown kind is a playlist", R"({"playlists":[{"id":"P","kind":"crate"},{"id":"Q","kind":4}]})", Kind::loaded,
         [](const LibraryStore& s) {
             EXPECT_EQ(s.playlists[0].kind, PlaylistNode::Kind::playlist);
             EXPECT_EQ(s.playlists[1].kind, PlaylistNode::Kind::playlist);
             EXPECT_EQ(s.playlists[0].name, "");
             EXPECT_FALSE(s.playlists[0].children);
         }},
        {"folder without children", R"({"playlists":[{"id":"F","kind":"folder"}]})", Kind::loaded,
         [](const LibraryStore& s) {
             ASSERT_TRUE(s.playlists[0].children);
             EXPECT_TRUE(s.playlists[0].children->empty());
         }},
        {"smart without rules", R"({"playlists":[{"id":"S","kind":"smart"}]})", Kind::loaded,
         [](const LibraryStore& s) {
             ASSERT_TRUE(s.playlists[0].smart);
             EXPECT_TRUE(s.playlists[0].smart->matchAll);
             EXPECT_TRUE(s.playlists[0].smart->rules.empty());
         }},
        {"node without id is unreadable", R"({"playlists":[{"name":"x"}]})", Kind::unreadable, nullptr},
        {"node with bad smart is unreadable", R"({"playlists":[{"id":"S","kind":"smart","smart":{"rules":[]}}]})",
         Kind::unreadable, nullptr},
        {"history without entries is unreadable", R"({"histories":[{"day":"2024-01-01"}]})", Kind::unreadable,
         nullptr},
        {"tag without name is unreadable", R"({"myTagCategories":[{"id":"c","name":"C","tags":[{"id":"t"}]}]})",
         Kind::unreadable, nullptr},
        {"version 2 is read but read-only", R"({"version":2,"tagList":["x"]})", Kind::unreadable,
         [](const LibraryStore& s) {
             EXPECT_EQ(s.version, 2);
             EXPECT_EQ(s.tagList, std::vector<std::string>{"x"});
         }},
        {"version 0 loads", R"({"version":0})", Kind::loaded, [](const LibraryStore& s) { EXPECT_EQ(s.version, 0); }},
        {"version 1.5 is unreadable", R"({"version":1.5})", Kind::unreadable, nullptr},
        {"malformed JSON", R"({"tracks":)", Kind::unreadable, nullptr},
        {"not an object", R"([])", Kind::unreadable, nullptr},
        {"unknown keys are ignored", R"({"future":{"a":[1,2]},"version":1})", Kind::loaded,
         [](const LibraryStore& s) { EXPECT_EQ(s, LibraryStore{}); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto [store, outcome] = decode(row.json);
        EXPECT_EQ(outcome.kind, row.outcome) << outcome.message;
        if (row.outcome == Kind::unreadable && row.check == nullptr) {
            EXPECT_FALSE(outcome.message.empty());
            EXPECT_EQ(store, LibraryStore{});
        }
        if (row.check) row.check(store);
    }
}

TEST(LibraryStoreFile, NewerFormatMessage) {
    auto [store, outcome] = decode(R"({"version":2})");
    EXPECT_EQ(outcome, LibraryStoreFile::Outcome::unreadable("written by a newer Sorvane (format 2)"));
}

LibraryStore everyKindOfNode() {
    LibraryStore s;
    StoredTrack a;
    a.id = "A";
    a.path = "/music/Caf\xC3\xA9/a \"quoted\".mp3";
    a.inCollection = true;
    a.added = 12345.5;
    a.size = 1234567890123;
    a.edit.title = "Title\twith\ncontrols";
    a.edit.year = 1999;
    a.edit.rating = 4;
    a.edit.hotCueAutoLoad = false;
    a.edit.comment = "warm-up /* Deep House */";
    a.myTags = {"genre.1", "situation.2"};
    a.playCount = 7;
    StoredTrack b;
    b.id = "B";
    b.path = "/music/b.flac";
    b.removed = true;
    s.tracks = {{"A", a}, {"B", b}};
    PlaylistNode folder("Folder", PlaylistNode::Kind::folder, {}, std::nullopt, "F");
    PlaylistNode list("List", PlaylistNode::Kind::playlist, {"A", "B", "A"}, std::nullopt, "L");
    list.artwork = "0A1B2C3D-0000-4000-8000-000000000000.png";
    SmartPlaylist rules;
    rules.matchAll = false;
    SmartRule over = SmartRule::make(SmartRule::Field::bpm, SmartRule::Op::greater);
    over.number = 120.5;
    over.date = 731000000.5;
    rules.rules = {over};
    PlaylistNode smart("Smart", PlaylistNode::Kind::smart, {}, rules, "S");
    folder.children->push_back(list);
    folder.children->push_back(smart);
    s.playlists = {folder, PlaylistNode("Top", PlaylistNode::Kind::playlist, {"B"}, std::nullopt, "P")};
    s.histories = {{"2024-03-05", {{"A", 731000000.25}, {"B", 731000100}}}};
    s.palette[3] = "L";
    s.paletteBank = 1;
    s.tagList = {"B", "A"};
    s.relocateFolders = {"/Volumes/old"};
    s.appleMusicLibrary = "/home/u/Music/Library.xml";
    RelatedCondition cond;
    cond.id = "preset-bpm-key";
    cond.name = "BPM";
    cond.criteria = {RelatedCriterion::bpm(6, false), RelatedCriterion::comment({"deep"}, true)};
    cond.folder = "RF";
    cond.fileFormat = RelatedFileFormat{{true, false, true}, 192};
    s.relatedConditions = {cond};
    s.relatedFolders = {{"RF", "Folder", std::nullopt}, {"RG", "Inner", "RF"}};
    s.matchingPairs = {{"A", "B"}};
    s.relatedPresetsMade = true;
    s.samplerInfo = {{"A", {SamplerTrackMode::oneShot}}};
    return s;
}

TEST(LibraryStoreFile, EveryKindOfNodeRoundTripsByteForByte) {
    const LibraryStore s = everyKindOfNode();
    auto first = LibraryStoreFile::encode(s);
    ASSERT_TRUE(first.ok());
    auto [back, outcome] = decode(*first);
    ASSERT_EQ(outcome, LibraryStoreFile::Outcome::loaded()) << outcome.message;
    EXPECT_EQ(back, s);
    auto second = LibraryStoreFile::encode(back);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*first, *second);

    // Compact, keys sorted, optional fields left out.
    const Json doc = Json::parse(*first);
    EXPECT_EQ(doc.dump(), *first);  // nlohmann keeps keys sorted and writes compactly
    EXPECT_EQ(first->find('\n'), std::string::npos);
    EXPECT_EQ(doc["tracks"]["B"]["edit"], Json::object());
    EXPECT_FALSE(doc["tracks"]["B"].contains("added"));
    EXPECT_FALSE(doc["tracks"]["B"].contains("size"));
    EXPECT_EQ(doc["tracks"]["A"]["size"], 1234567890123);
}

TEST(LibraryStoreFile, EncodingRefusesNonFiniteDates) {
    LibraryStore s;
    s.histories = {{"2024-01-01", {{"A", std::nan("")}}}};
    EXPECT_FALSE(LibraryStoreFile::encode(s).ok());
}

TEST(LibraryStoreFile, UnreadableLenientValuesAreKeptUntilTheFieldChanges) {
    const std::string text =
        R"({"matchingPairs":[{"a":"x","b":"y"},{"a":1}],"paletteBank":"second","playlists":[{"id":"P","kind":"crate"}],"tagList":[1,2]})";
    auto [store, outcome] = decode(text);
    ASSERT_EQ(outcome.kind, Kind::loaded);
    EXPECT_TRUE(store.matchingPairs.empty());
    auto saved = LibraryStoreFile::encode(store);
    ASSERT_TRUE(saved.ok());
    const Json doc = Json::parse(*saved);
    EXPECT_EQ(doc["matchingPairs"], Json::parse(R"([{"a":"x","b":"y"},{"a":1}])"));
    EXPECT_EQ(doc["paletteBank"], "second");
    EXPECT_EQ(doc["tagList"], Json::parse("[1,2]"));
    EXPECT_EQ(doc["playlists"][0]["kind"], "crate");

    // Once the user edits the field, the edit is what gets written.
    store.tagList = {"T"};
    store.selectPaletteBank(2);
    store.update("P", [](PlaylistNode& n) { n.kind = PlaylistNode::Kind::folder; n.children.emplace(); });
    const Json after = Json::parse(*LibraryStoreFile::encode(store));
    EXPECT_EQ(after["tagList"], Json::parse(R"(["T"])"));
    EXPECT_EQ(after["paletteBank"], 2);
    EXPECT_EQ(after["playlists"][0]["kind"], "folder");

    // Clearing the list the user filled does not bring the old value back.
    store.clearTagList();
    EXPECT_EQ(Json::parse(*LibraryStoreFile::encode(store))["tagList"], Json::array());
}

TEST(LibraryStoreFile, SaveKeepsThePreviousFileAndCreatesFolders) {
    test::TempDir dir;
    const fs::path folder = dir / "a/b/Library";
    LibraryStore s;
    s.tagList = {"first"};
    ASSERT_TRUE(LibraryStoreFile::save(s, folder, true).ok());
    EXPECT_TRUE(fs::exists(folder / "library.json"));
    EXPECT_FALSE(fs::exists(folder / "library.previous.json"));

    const std::string firstBytes = *readFile(folder / "library.json");
    s.tagList = {"second"};
    ASSERT_TRUE(LibraryStoreFile::save(s, folder, true).ok());
    s.tagList = {"third"};
    ASSERT_TRUE(LibraryStoreFile::save(s, folder, false).ok());
    EXPECT_EQ(*readFile(folder / "library.previous.json"), firstBytes);
    auto [back, outcome] = LibraryStoreFile::load(folder);
    EXPECT_EQ(outcome, LibraryStoreFile::Outcome::loaded());
    EXPECT_EQ(back.tagList, std::vector<std::string>{"third"});
}

TEST(LibraryStoreFile, NewerFormatIsNeverWritten) {
    test::TempDir dir;
    const std::string newer = R"({"version":3,"tracks":{},"futureKey":[1]})";
    ASSERT_TRUE(writeFileAtomically(dir / "library.json", newer).ok());
    auto [store, outcome] = LibraryStoreFile::load(dir.path());
    EXPECT_EQ(outcome.kind, Kind::unreadable);
    EXPECT_FALSE(LibraryStoreFile::save(store, dir.path(), true).ok());
    EXPECT_EQ(*readFile(dir / "library.json"), newer);
    EXPECT_FALSE(fs::exists(dir / "library.previous.json"));
}

TEST(LibraryStoreFile, UnreadableFileIsLeftAlone) {
    test::TempDir dir;
    ASSERT_TRUE(writeFileAtomically(dir / "library.json", "{not json").ok());
    auto [store, outcome] = LibraryStoreFile::load(dir.path());
    EXPECT_EQ(outcome.kind, Kind::unreadable);
    EXPECT_EQ(store, LibraryStore{});
    EXPECT_EQ(*readFile(dir / "library.json"), "{not json");
}

TEST(LibraryStoreFile, AFolderThatCannotBeLookedIntoIsNotAFreshLibrary) {
    test::TempDir dir;
    const fs::path loop = dir / "loop";
    fs::create_directory_symlink(loop, loop);  // every look inside fails with a link loop
    EXPECT_EQ(LibraryStoreFile::load(loop).second.kind, Kind::unreadable);
    EXPECT_EQ(LibraryStoreFile::load(dir / "absent").second, LibraryStoreFile::Outcome::fresh());
}

TEST(LibraryStoreFile, DeepNestingIsRefusedNotOverflowed) {
    std::string deep = R"({"future":)";
    for (int i = 0; i < 100000; ++i) deep += '[';
    auto [store, outcome] = decode(deep);
    EXPECT_EQ(outcome.kind, Kind::unreadable);
}

TEST(LibraryStoreFile, StringEscapesAndByteOrderMark) {
    auto [store, outcome] =
        decode("\xEF\xBB\xBF" R"({"tagList":["caf\u00e9 \ud83c\udfb5 \"q\" \/ \\"],"relocateFolders":["/a"]})");
    ASSERT_EQ(outcome.kind, Kind::loaded) << outcome.message;
    EXPECT_EQ(store.tagList[0], "caf\xC3\xA9 \xF0\x9F\x8E\xB5 \"q\" / \\");
    for (const char* bad : {R"({"tagList":["\ud83c"]})", "{\"tagList\":[\"\xC3\"]}", "{\"a\":\"x\ny\"}",
                            R"({"a":01})", R"({"a":1,})", R"({"a" 1})"}) {
        EXPECT_EQ(decode(bad).second.kind, Kind::unreadable) << bad;
    }
}

TEST(History, DayStringFollowsTheZone) {
    // 2024-03-05 23:30 UTC.
    const double moment = 1709681400.0 - kReferenceDateUnixSeconds;
    EXPECT_EQ(History::dayString(moment, TimeZone::utc()), "2024-03-05");
    EXPECT_EQ(History::dayString(moment, TimeZone{"GMT+01:00"}), "2024-03-06");
    EXPECT_EQ(History::dayString(1704456000.0 - kReferenceDateUnixSeconds, TimeZone::utc()), "2024-01-05");
}

}  // namespace
}  // namespace library_store_file_test
}  // namespace sorvane

namespace sorvane {
namespace library_store_file_test {
namespace {

TEST(LibraryStoreFile, PathsThatAreNotUTF8AreKeptByteForByteAndNeverStopASave) {
    test::TempDir dir;
    LibraryStore store;
    PathIndex index;
    // As the history recorder and the automix list save reach it: a file whose name is Latin-1.
    const std::string latin1 = "/m/caf\xE9.mp3";
    const std::string other = "/m/caf\xE8.mp3";
    const std::string a = store.ensureTrack(latin1, index, 1.0, true);
    const std::string b = store.ensureTrack(other, index, 1.0, true);
    EXPECT_NE(a, b);  // names that differ only in bytes that are not UTF-8 are different files
    EXPECT_EQ(store.ensureTrack(latin1, index, 2.0, true), a);
    store.tracks.at(a).edit.title = std::string("bad \xFF tag");
    store.tracks.at(b).myTags = {std::string("\xC3")};
    store.saveAutomixList({latin1, "/m/plain.mp3"}, "Automix");

    ASSERT_TRUE(LibraryStoreFile::save(store, dir.path(), false).ok());
    // Later edits of the session are saved too.
    store.tagList = {a};
    ASSERT_TRUE(LibraryStoreFile::save(store, dir.path(), false).ok());
    auto [loaded, outcome] = LibraryStoreFile::load(dir.path());
    ASSERT_EQ(outcome, LibraryStoreFile::Outcome::loaded()) << outcome.message;
    EXPECT_EQ(loaded.tracks.at(a).path, latin1);
    EXPECT_EQ(loaded.tracks.at(b).path, other);
    EXPECT_EQ(loaded.tagList, std::vector<std::string>{a});
    EXPECT_EQ(loaded.tracks.at(a).edit.title, "bad \xEF\xBF\xBD tag");
    EXPECT_EQ(loaded.pathIndex().at(LibraryStore::pathKey(other)), b);

    // The readable form carries U+FFFD; the exact bytes ride beside it.
    const std::string text = *readFile(LibraryStoreFile::file(dir.path()));
    EXPECT_NE(text.find("\"path\":\"/m/caf\xEF\xBF\xBD.mp3\",\"pathBytes\":\"L20vY2Fm6S5tcDM=\""), std::string::npos)
        << text;
}

TEST(LibraryStoreFile, PathBytesAreReadOnlyForPathsTextCannotHold) {
    const std::string track = R"({"tracks":{"T":{"id":"T","path":"/m/a.mp3","pathBytes":)";
    const struct {
        const char* name;
        std::string bytes;
        std::string path;
    } rows[] = {
        {"raw bytes", R"("L20vY2Fm6S5tcDM=")", "/m/caf\xE9.mp3"},
        {"valid UTF-8 is ignored", R"("L20vYi5tcDM=")", "/m/a.mp3"},
        {"not base64", R"("%%%")", "/m/a.mp3"},
        {"not a string", "17", "/m/a.mp3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto [s, outcome] = LibraryStoreFile::decode(track + row.bytes + "}}}");
        ASSERT_EQ(outcome, LibraryStoreFile::Outcome::loaded()) << outcome.message;
        EXPECT_EQ(s.tracks.at("T").path, row.path);
    }
}

}  // namespace
}  // namespace library_store_file_test
}  // namespace sorvane
