#include <gtest/gtest.h>

#include <fstream>

#include "library/browse/list_columns.h"
#include "library/store/library_store.h"
#include "library/store/library_tree.h"
#include "support/synth.h"

namespace sorvane {
namespace library_tree_test {
namespace {

using K = BrowserSource::CategoryKind;

TEST(BrowserSourceTest, RowIDs) {
    struct Case {
        BrowserSource source;
        const char* id;
        bool ordered;
    } cases[] = {
        {BrowserSource::collection(), "collection", false},
        {BrowserSource::collectionFilter(K::genre, "House"), "cv:genre:House", false},
        {BrowserSource::collectionFilter(K::genre, ""), "cv:genre:", false},
        {BrowserSource::collectionFilter(K::artist, "A:B"), "cv:artist:A:B", false},
        {BrowserSource::folder(), "folder", false},
        {BrowserSource::related(), "related", false},
        {BrowserSource::missing(), "missing", false},
        {BrowserSource::cratelineAll(), "r*", false},
        {BrowserSource::crateline("x"), "r:x", true},
        {BrowserSource::playlist(""), "p:", true},
        {BrowserSource::playlistsAllTracks(), "p*", false},
        {BrowserSource::history("2024-05-01"), "h:d2024-05-01", true},
        {BrowserSource::appleAll(), "a*", false},
        {BrowserSource::apple("7"), "a:7", true},
        {BrowserSource::treeFolder("h:m2024-05"), "h:m2024-05", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.source.rowID(), c.id);
        EXPECT_EQ(c.source.isOrdered(), c.ordered) << c.id;
    }
    EXPECT_NE(BrowserSource::collectionFilter(K::genre, "X"), BrowserSource::collectionFilter(K::artist, "X"));
    EXPECT_EQ(BrowserSource::playlist("a").hash(), BrowserSource::playlist("a").hash());
    EXPECT_FALSE(BrowserSource::categoryFromName("Genre"));
    EXPECT_EQ(BrowserSource::categoryFromName("album"), K::album);
}

TEST(ListColumnSetTest, SetsOfSources) {
    auto kinds = [](const std::string& id) -> std::optional<PlaylistNode::Kind> {
        if (id == "smart") return PlaylistNode::Kind::smart;
        if (id == "plain") return PlaylistNode::Kind::playlist;
        return std::nullopt;
    };
    struct Case {
        BrowserSource source;
        ListColumnSet set;
    } cases[] = {{BrowserSource::playlist("unknown"), ListColumnSet::ordered},
                 {BrowserSource::playlist("smart"), ListColumnSet::intelligent},
                 {BrowserSource::playlist("plain"), ListColumnSet::ordered},
                 {BrowserSource::treeFolder("cf:genre"), ListColumnSet::collection},
                 {BrowserSource::treeFolder("h:m2024-01"), ListColumnSet::ordered},
                 {BrowserSource::related(), ListColumnSet::intelligent},
                 {BrowserSource::crateline("x"), ListColumnSet::xmlPlaylist},
                 {BrowserSource::apple("x"), ListColumnSet::applePlaylist},
                 {BrowserSource::folder(), ListColumnSet::folder}};
    for (const auto& c : cases) EXPECT_EQ(ListColumnSets::of(c.source, kinds), c.set) << c.source.rowID();
}

TEST(ListColumnSetTest, TablesVisibilityAndWidths) {
    EXPECT_EQ(ListColumnSets::table(ListColumnSet::collection).size(), 38u);
    EXPECT_EQ(ListColumnSets::table(ListColumnSet::ordered).size(), 39u);
    EXPECT_EQ(ListColumnSets::table(ListColumnSet::applePlaylist).size(), 40u);
    EXPECT_EQ(ListColumnSets::table(ListColumnSet::xmlPlaylist).size(), 28u);
    EXPECT_EQ(ListColumnSets::sorvaneColumns().size(), 36u);
    EXPECT_FALSE(ListColumnSets::sorvaneVisibility(ListColumnSet::collection, false).at("preview"));
    EXPECT_TRUE(ListColumnSets::sorvaneVisibility(ListColumnSet::collection, true).at("preview"));
    const auto folder = ListColumnSets::sorvaneVisibility(ListColumnSet::folder, true);
    EXPECT_TRUE(folder.at("filename"));
    EXPECT_FALSE(folder.at("added"));
    const auto xml = ListColumnSets::sorvaneVisibility(ListColumnSet::xmlAll, true);
    EXPECT_EQ(xml.size(), 36u);
    std::set<std::string> shown;
    for (const auto& [id, visible] : xml) {
        if (visible) shown.insert(id);
    }
    EXPECT_EQ(shown, (std::set<std::string>{"title", "artist", "album", "bpm", "time"}));
    EXPECT_EQ(ListColumnWidth::sorvane("preview"), (ListColumnWidth{200, 128, 400}));
    EXPECT_EQ(ListColumnWidth::sorvane("artwork"), (ListColumnWidth{80, 80, 80}));
    EXPECT_EQ(ListColumnWidth::sorvane("year"), (ListColumnWidth{49, 3, std::nullopt}));
    EXPECT_FALSE(ListColumnWidth::sorvane("Title"));
    for (const auto& id : ListColumnSets::sorvaneColumns()) EXPECT_TRUE(ListColumnWidth::sorvane(id)) << id;
    EXPECT_EQ(ListColumnWidth::crateline().size(), 51u);
    EXPECT_EQ(PlaylistTrackCountSetting::text(0, true), "0");
    EXPECT_EQ(PlaylistTrackCountSetting::text(12, false), "");
}

TEST(ListColumnSetTest, MyTagRenames) {
    LibraryStore s;
    s.myTagCategories = {{"g", "Genre", {{"t1", "House"}, {"t2", "Techno"}}}, {"s", "Situation", {{"t3", "Peak"}}}};
    EXPECT_TRUE(myTagRenameRefused(s, "t1", "Techno"));
    EXPECT_FALSE(myTagRenameRefused(s, "t1", "House"));
    EXPECT_FALSE(myTagRenameRefused(s, "t1", "Peak"));
    EXPECT_FALSE(myTagRenameRefused(s, "t1", ""));
    EXPECT_FALSE(myTagRenameRefused(s, "nope", "Techno"));
}

std::vector<History> histories(std::initializer_list<const char*> days) {
    std::vector<History> out;
    for (const char* d : days) out.push_back({d, {{"a", 0}, {"b", 1}}});
    return out;
}

TEST(SubBrowserMenuTest, FlatTreeAndDays) {
    PlaylistNode folder("F", PlaylistNode::Kind::folder, {}, std::nullopt, "f");
    folder.children->push_back(PlaylistNode("A", PlaylistNode::Kind::playlist, {}, std::nullopt, "a"));
    folder.children->push_back(PlaylistNode("B", PlaylistNode::Kind::smart, {}, std::nullopt, "b"));
    const PlaylistNode empty("E", PlaylistNode::Kind::folder, {}, std::nullopt, "e");
    const SubBrowserMenu m({folder, empty}, histories({"2024-05-01", "2023-12-31", "2024-05-03"}), true);
    EXPECT_EQ(m.playlists, (std::vector<SubBrowserMenu::Playlist>{{"f", "F", 0}, {"a", "A", 1}, {"b", "B", 1}, {"e", "E", 0}}));
    ASSERT_EQ(m.histories.size(), 3u);
    EXPECT_EQ(m.histories[0].day, "2024-05-03");
    EXPECT_EQ(m.histories[0].name, "HISTORY 2024-05-03");
    EXPECT_EQ(m.histories[2].day, "2023-12-31");
    EXPECT_TRUE(m.hasAppleMusic);
    auto names = [](const std::string& id) -> std::optional<std::string> {
        return id == "a" ? std::optional<std::string>("A") : std::nullopt;
    };
    using T = SubBrowserMenu::Title;
    EXPECT_EQ(SubBrowserMenu::title(BrowserSource::playlist("a"), names), (T{T::Kind::playlist, "A"}));
    EXPECT_EQ(SubBrowserMenu::title(BrowserSource::playlist("gone"), names), (T{T::Kind::playlist, ""}));
    EXPECT_EQ(SubBrowserMenu::title(BrowserSource::history("2024-01-01"), names),
              (T{T::Kind::history, "HISTORY 2024-01-01"}));
    EXPECT_EQ(SubBrowserMenu::title(BrowserSource::appleAll(), names).kind, T::Kind::appleMusic);
    EXPECT_EQ(SubBrowserMenu::title(BrowserSource::cratelineAll(), names).kind, T::Kind::collection);
}

std::vector<std::string> rowIDs(const std::vector<LibraryTreeRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id());
    return out;
}

TEST(LibraryTreeTest, DefaultsGiveFiveRoots) {
    const auto roots = LibraryTree::roots(LibraryTree::Inputs{});
    EXPECT_EQ(rowIDs(roots), (std::vector<std::string>{"collection", "cf", "folder", "related", "p*"}));
    EXPECT_EQ(rowIDs(roots[1].children), (std::vector<std::string>{"cf:added", "cf:genre", "cf:artist", "cf:album"}));
    LibraryTree::Inputs in;
    in.hasMissing = true;
    in.apple = std::make_shared<const AppleMusicLibrary>();
    in.crateline = std::vector<std::shared_ptr<CratelineLibrary::Playlist>>{};
    in.recordings = std::vector<RecordingEntry>{};
    EXPECT_EQ(rowIDs(LibraryTree::roots(in)),
              (std::vector<std::string>{"collection", "cf", "folder", "related", "missing", "p*", "rec", "a*", "r*"}));
}

TEST(LibraryTreeTest, HistoryYearsMonthsAndDays) {
    LibraryTree::Inputs in;
    in.histories = histories({"2023-12-31", "2024-01-05", "2024-01-02"});
    const auto roots = LibraryTree::roots(in);
    ASSERT_EQ(roots.size(), 7u);
    EXPECT_EQ(roots[5].id(), "h:y2024");
    EXPECT_EQ(roots[6].id(), "h:y2023");
    ASSERT_EQ(roots[5].children.size(), 1u);
    EXPECT_EQ(roots[5].children[0].id(), "h:m2024-01");
    EXPECT_EQ(rowIDs(roots[5].children[0].children), (std::vector<std::string>{"h:d2024-01-05", "h:d2024-01-02"}));
    const auto tree = HistoryTree::build(in.histories);
    EXPECT_EQ(tree[0].count, 0);
    EXPECT_EQ((*(*tree[0].children)[0].children)[0].count, 2);
    EXPECT_EQ((*(*tree[0].children)[0].children)[0].name, "HISTORY 2024-01-05");
}

TEST(LibraryTreeTest, VisibleRowsCursorAndFolders) {
    LibraryTree::Inputs in;
    in.categories[K::genre] = {"House", "Techno", "House"};
    PlaylistNode folder("F", PlaylistNode::Kind::folder, {}, std::nullopt, "f");
    folder.children->push_back(PlaylistNode("A", PlaylistNode::Kind::playlist, {}, std::nullopt, "a"));
    in.playlists = {folder, PlaylistNode("E", PlaylistNode::Kind::folder, {}, std::nullopt, "e")};
    const auto roots = LibraryTree::roots(in);
    TreeFolders open;
    auto isOpen = [&open](const std::string& id) { return open.isOpen(id); };
    EXPECT_EQ(LibraryTree::visible(roots, isOpen).size(), roots.size());
    const auto house = BrowserSource::collectionFilter(K::genre, "House");
    EXPECT_EQ(LibraryTree::cursor(house, roots, isOpen), 1u);
    open.set("cf", true);
    EXPECT_EQ(LibraryTree::cursor(house, roots, isOpen), 3u);  // the genre folder
    open.set("cf:genre", true);
    const auto shown = rowIDs(LibraryTree::visible(roots, isOpen));
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 3, shown.begin() + 7),
              (std::vector<std::string>{"cf:genre", "cv:genre:House", "cv:genre:Techno", "cv:genre:House"}));
    EXPECT_EQ(LibraryTree::cursor(house, roots, isOpen), 4u);
    EXPECT_FALSE(LibraryTree::cursor(BrowserSource::apple("x"), roots, isOpen));
    EXPECT_FALSE(LibraryTree::row(BrowserSource::apple("x"), roots));
    EXPECT_EQ(LibraryTree::path(BrowserSource::playlist("a"), roots)->size(), 2u);
    EXPECT_EQ(LibraryTree::folderUnderCursor(BrowserSource::playlist("f"), roots, isOpen),
              std::make_pair(std::string("p:f"), false));
    EXPECT_FALSE(LibraryTree::folderUnderCursor(BrowserSource::playlist("a"), roots, isOpen));
    const auto emptyFolder = LibraryTree::row(BrowserSource::playlist("e"), roots);
    ASSERT_TRUE(emptyFolder);
    EXPECT_TRUE(emptyFolder->isFolder);
    EXPECT_TRUE(emptyFolder->children.empty());
    open.set("cf", false);
    EXPECT_FALSE(open.isOpen("cf"));
}

TEST(LibraryTreeTest, AppleAndCratelineRows) {
    AppleMusicLibrary apple;
    apple.playlists = {{"F", "Folder", true, std::nullopt, {}, false},
                       {"P", "In folder", false, "F", {}, false},
                       {"Q", "Top", false, std::nullopt, {}, true},
                       {"L", "Loop", true, "L", {}, false}};
    const auto tree = AppleTree::build(apple, std::nullopt);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].children->size(), 1u);
    EXPECT_FALSE(tree[1].children);
    auto folder = std::make_shared<CratelineLibrary::Playlist>();
    folder->id = "/ROOT/F";
    folder->children = std::vector<std::shared_ptr<CratelineLibrary::Playlist>>{};
    LibraryTree::Inputs in;
    in.apple = std::make_shared<const AppleMusicLibrary>(apple);
    in.crateline = std::vector<std::shared_ptr<CratelineLibrary::Playlist>>{folder};
    const auto ids = rowIDs(LibraryTree::roots(in));
    EXPECT_EQ(std::vector<std::string>(ids.end() - 5, ids.end()),
              (std::vector<std::string>{"a*", "a:F", "a:Q", "r*", "r:/ROOT/F"}));
}

TEST(RecordingsTreeTest, ScanRowsFilesAndNames) {
    test::TempDir dir;
    for (const char* name : {"a.WAV", "b.wav", "c.aiff", ".d.wav"}) std::ofstream(dir / name) << "x";
    std::filesystem::create_directories(dir / "sub.wav");
    std::filesystem::create_directories(dir / "inner");
    std::ofstream(dir / "inner" / "e.wav") << "x";
    auto info = [](const std::filesystem::path& p) {
        if (p.filename() == "a.WAV") return RecordingsTree::Tags{"Take A", "DJ X ", "Live"};
        return RecordingsTree::Tags{"Take B", "DJ X", ""};
    };
    auto entries = RecordingsTree::scan(dir.path(), info);
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& e : entries) EXPECT_GT(e.date, 0);  // a creation or modification time
    EXPECT_TRUE(RecordingsTree::scan(dir / "missing", info).empty());

    entries = {{"/r/1.wav", "", "DJ X ", "Live", 10}, {"/r/2.wav", "", "DJ X", "", 30},
               {"/r/3.wav", "", "  ", "Lost", 20},   {"/r/4.wav", "", "dj x", "Live", 5},
               {"/r/5.wav", "", "DJ X", "Live", 40}};
    const auto root = RecordingsTree::row(entries);
    EXPECT_EQ(root.id(), "rec");
    EXPECT_EQ(rowIDs(root.children), (std::vector<std::string>{"rec:a:dj x", "rec:a:DJ X"}));
    EXPECT_EQ(rowIDs(root.children[1].children), (std::vector<std::string>{std::string("rec:b:DJ X\x01Live")}));
    using P = std::vector<std::filesystem::path>;
    EXPECT_EQ(RecordingsTree::files("rec", entries), (P{"/r/5.wav", "/r/2.wav", "/r/3.wav", "/r/1.wav", "/r/4.wav"}));
    EXPECT_EQ(RecordingsTree::files("rec:a:DJ X", entries), (P{"/r/5.wav", "/r/2.wav", "/r/1.wav"}));
    EXPECT_EQ(RecordingsTree::files(RecordingsTree::albumKey("DJ X", "Live"), entries), (P{"/r/5.wav", "/r/1.wav"}));
    EXPECT_EQ(RecordingsTree::files("rec:b:DJ X", entries), P{});
    EXPECT_FALSE(RecordingsTree::files("other", entries));
    EXPECT_EQ(RecordingsTree::name("rec:a:DJ X"), "DJ X");
    EXPECT_EQ(RecordingsTree::name(RecordingsTree::albumKey("DJ X", "Live")), "Live");
    EXPECT_FALSE(RecordingsTree::name("rec"));
    EXPECT_TRUE(RecordingsTree::row({}).children.empty());
}

}  // namespace
}  // namespace library_tree_test
}  // namespace sorvane
