#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "library/store/library_store.h"
#include "model/browser/browser_links.h"
#include "model/browser/browser_pane.h"
#include "model/decks/deck_display.h"
#include "model/browser/sub_browser.h"
#include "model/browser/track_table.h"
#include "platform/defaults.h"
#include "platform/strings.h"

namespace sorvane {
namespace track_table_test {
namespace {

BrowserRow row(int64_t position) {
    BrowserRow r;
    r.id = std::to_string(position);
    r.position = position;
    return r;
}

DefaultsData bytes(const std::string& text) { return DefaultsData(text.begin(), text.end()); }

std::string text(const std::optional<DefaultsData>& data) {
    return data ? std::string(data->begin(), data->end()) : std::string("<none>");
}

PlaylistNode node(std::string id, std::string name, PlaylistNode::Kind kind, std::vector<PlaylistNode> children = {}) {
    PlaylistNode n;
    n.id = std::move(id);
    n.name = std::move(name);
    n.kind = kind;
    if (kind == PlaylistNode::Kind::folder) n.children = std::move(children);
    return n;
}


TEST(RowComparatorTest, ComparesPositionsOnlyAndIgnoresTheColumn) {
    const RowComparator forward{std::nullopt, SortOrder::forward};
    const RowComparator titleReverse{LibraryColumn::title, SortOrder::reverse};
    EXPECT_EQ(forward.compare(row(1), row(2)), -1);
    EXPECT_EQ(forward.compare(row(2), row(1)), 1);
    EXPECT_EQ(forward.compare(row(3), row(3)), 0);
    EXPECT_EQ(titleReverse.compare(row(1), row(2)), 1);
    EXPECT_EQ(titleReverse.compare(row(3), row(3)), 0);

    // Differing only in column: unequal, yet they order rows alike.
    const RowComparator title{LibraryColumn::title, SortOrder::forward};
    EXPECT_NE(forward, title);
    EXPECT_EQ(forward.compare(row(1), row(5)), title.compare(row(1), row(5)));
    std::unordered_set<RowComparator, RowComparatorHash> set{forward, title, titleReverse, title};
    EXPECT_EQ(set.size(), 3u);

    std::vector<BrowserRow> rows{row(2), row(5), row(1), row(4)};
    std::sort(rows.begin(), rows.end(), [&](const BrowserRow& a, const BrowserRow& b) {
        return titleReverse.compare(a, b) < 0;
    });
    std::vector<int64_t> got;
    for (const auto& r : rows) got.push_back(r.position);
    EXPECT_EQ(got, (std::vector<int64_t>{5, 4, 2, 1}));
}

TEST(RowComparatorTest, SortBindingMirrorsThePane) {
    BrowserPane pane(true);
    // No sort column and the pane reversed: the position column sorted in reverse.
    pane.setReversed(true);
    EXPECT_EQ(TrackList::sortOrder(pane), (std::vector<RowComparator>{{std::nullopt, SortOrder::reverse}}));

    // A header click on BPM, then a second click flipping it.
    TrackList::setSortOrder(pane, {{LibraryColumn::bpm, SortOrder::forward}});
    EXPECT_EQ(pane.query().sortColumn, LibraryColumn::bpm);
    EXPECT_TRUE(pane.query().ascending);
    EXPECT_FALSE(pane.reversed());
    TrackList::setSortOrder(pane, {{LibraryColumn::bpm, SortOrder::reverse}});
    EXPECT_EQ(TrackList::sortOrder(pane), (std::vector<RowComparator>{{LibraryColumn::bpm, SortOrder::reverse}}));

    // The position column in reverse: reversal on, no sort column.
    TrackList::setSortOrder(pane, {{std::nullopt, SortOrder::reverse}});
    EXPECT_FALSE(pane.query().sortColumn.has_value());
    EXPECT_TRUE(pane.reversed());

    // An empty list changes nothing.
    TrackList::setSortOrder(pane, {});
    EXPECT_TRUE(pane.reversed());
}

TEST(TrackTableTextTest, FileSizesFollowTheLocaleAndUnitWords) {
    struct Case {
        std::optional<int64_t> bytes;
        std::string text;
    } cases[] = {{std::nullopt, ""}, {0, ""}, {1, "1 byte"}, {1023, "1,023 bytes"}, {1536, "1.5 KB"},
                 {1048576, "1 MB"}, {int64_t(3) * 1073741824, "3 GB"}};
    for (const auto& c : cases) {
        TrackRecord record;
        record.info.fileSize = c.bytes;
        EXPECT_EQ(TrackList::cellText(record, LibraryColumn::fileSize), c.text) << c.text;
    }
    TrackRecord record;
    record.info.fileSize = 1536;
    EXPECT_EQ(TrackList::cellText(record, LibraryColumn::fileSize, "de_DE"), "1,5 KB");
    // Other columns are the library's column texts.
    EXPECT_EQ(TrackList::cellText(record, LibraryColumn::title), AlphabetSearch::text(record, LibraryColumn::title));
}

TEST(TrackTableTextTest, StarTapsSetOrClear) {
    EXPECT_EQ(TrackList::starTap(3, 3), 0);
    EXPECT_EQ(TrackList::starTap(3, 5), 5);
    EXPECT_EQ(TrackList::starTap(2, 3), 3);
    EXPECT_EQ(TrackList::starTap(0, 1), 1);
    EXPECT_EQ(TrackList::starTap(4, 9), 4);  // no such star
}

TEST(TrackTableTextTest, FilterTempoIsRoundedAndClamped) {
    EXPECT_DOUBLE_EQ(TrackList::filterBpm(127.996, 120), 128.0);
    EXPECT_DOUBLE_EQ(TrackList::filterBpm(124.254, 120), 124.25);
    EXPECT_DOUBLE_EQ(TrackList::filterBpm(-5, 120), 0.0);
    EXPECT_DOUBLE_EQ(TrackList::filterBpm(12000, 120), 999.0);
    EXPECT_DOUBLE_EQ(TrackList::filterBpm(INFINITY, 120), 999.0);
    EXPECT_DOUBLE_EQ(TrackList::filterBpm(NAN, 120), 120.0);
}

TEST(TrackListLayoutTest, PerKindKeysAndDefaults) {
    EXPECT_EQ(TrackList::perKindColumnsKey(ListColumnSet::collection, true), "browser.columns.collection");
    EXPECT_EQ(TrackList::perKindColumnsKey(ListColumnSet::xmlPlaylist, false), "browser.columns.xmlPlaylist.sub");

    // The collection's default: the first ten columns, preview (main list only) and artwork.
    auto shown = [](const ColumnLayout& layout) {
        std::vector<std::string> ids;
        for (const auto& c : TrackColumns::all())
            if (layout.isShown(c)) ids.emplace_back(c.id);
        return ids;
    };
    const ColumnLayout main = TrackList::defaultColumns(ListColumnSet::collection, true);
    EXPECT_EQ(shown(main), (std::vector<std::string>{"position", "title", "artist", "album", "genre", "bpm", "key", "time",
                                                     "rating", "added", "preview", "artwork"}));
    EXPECT_EQ(main.visibilityOf("position"), ColumnLayout::Visibility::automatic);
    EXPECT_TRUE(main.order.empty());
    EXPECT_TRUE(main.widths.empty());
    const ColumnLayout sub = TrackList::defaultColumns(ListColumnSet::collection, false);
    EXPECT_FALSE(sub.isShown(*TrackColumns::find("preview")));
    EXPECT_TRUE(sub.isShown(*TrackColumns::find("artwork")));
}

TEST(TrackListLayoutTest, TheSingleLayoutIsCopiedIntoEveryKindOnce) {
    // First use with a single layout: all sixteen keys receive it and the flag is set.
    {
        auto d = Defaults::inMemory();
        const std::string single = R"({"visibility":{"comment":"visible"}})";
        d->set("browser.columns", bytes(single));
        const ColumnLayout got = TrackList::columns(*d, ListColumnSet::ordered, false);
        EXPECT_EQ(got.visibilityOf("comment"), ColumnLayout::Visibility::visible);
        EXPECT_TRUE(d->boolValue("browser.columns.perKind").value_or(false));
        for (ListColumnSet set : ListColumnSets::allCases)
            for (bool mainList : {true, false})
                EXPECT_EQ(text(d->dataValue(TrackList::perKindColumnsKey(set, mainList))), single);
        // Later changes of the single layout are not copied again.
        d->set("browser.columns", bytes(R"({"visibility":{"year":"visible"}})"));
        EXPECT_EQ(TrackList::columns(*d, ListColumnSet::ordered, false).visibilityOf("year"),
                  ColumnLayout::Visibility::automatic);
    }
    // First use with nothing stored: the flag is set, nothing copied, each kind its default.
    {
        auto d = Defaults::inMemory();
        EXPECT_EQ(TrackList::columns(*d, ListColumnSet::folder, true), TrackList::defaultColumns(ListColumnSet::folder, true));
        EXPECT_TRUE(d->boolValue("browser.columns.perKind").value_or(false));
        EXPECT_FALSE(d->dataValue("browser.columns.collection").has_value());
    }
}

TEST(TrackListLayoutTest, SavingTouchesOnlyItsKindAndDamagedDataGivesTheDefault) {
    auto d = Defaults::inMemory();
    d->set("browser.columns.perKind", true);
    ColumnLayout layout;
    layout.visibility["album"] = ColumnLayout::Visibility::hidden;
    layout.widths["title"] = 300;

    // The sub-browser on a plain playlist: only its own key.
    TrackList::saveColumns(*d, layout, ListColumnSet::ordered, false);
    EXPECT_EQ(TrackList::columns(*d, ListColumnSet::ordered, false), layout);
    EXPECT_FALSE(d->dataValue("browser.columns").has_value());
    EXPECT_FALSE(d->dataValue("browser.columns.ordered").has_value());
    EXPECT_EQ(TrackList::columns(*d, ListColumnSet::ordered, true), TrackList::defaultColumns(ListColumnSet::ordered, true));

    // The main list on the collection: its key and the single layout.
    TrackList::saveColumns(*d, layout, ListColumnSet::collection, true);
    EXPECT_EQ(TrackList::columns(*d, ListColumnSet::collection, true), layout);
    EXPECT_EQ(TrackList::savedColumns(*d), layout);
    EXPECT_EQ(TrackList::hiddenColumnIDs(*d), (std::set<std::string>{"album", "tracknumber"}));

    for (const char* damaged : {"not json", "[1,2]", R"({"order":"title"})", R"({"visibility":{"title":3}})"}) {
        d->set("browser.columns.folder", bytes(damaged));
        EXPECT_EQ(TrackList::columns(*d, ListColumnSet::folder, true), TrackList::defaultColumns(ListColumnSet::folder, true))
            << damaged;
        EXPECT_EQ(text(d->dataValue("browser.columns.folder")), damaged);  // kept until the next store
    }
}

TEST(TrackListLayoutTest, TheKindOfAListFollowsItsSource) {
    LibraryStore store;
    store.playlists = {node("P", "Plain", PlaylistNode::Kind::playlist), node("S", "Smart", PlaylistNode::Kind::smart)};
    struct Case {
        BrowserSource source;
        ListColumnSet set;
    } cases[] = {{BrowserSource::collection(), ListColumnSet::collection},
                 {BrowserSource::playlist("P"), ListColumnSet::ordered},
                 {BrowserSource::playlist("S"), ListColumnSet::intelligent},
                 {BrowserSource::history("2026-12-01"), ListColumnSet::ordered},
                 {BrowserSource::folder(), ListColumnSet::folder},
                 {BrowserSource::appleAll(), ListColumnSet::appleAll}};
    for (const auto& c : cases)
        EXPECT_EQ(TrackList::columnSetOf(c.source, store), c.set) << ListColumnSets::name(c.set);
}

TEST(InlineEditTest, StartRuleTracesEveryAttempt) {
    std::vector<QString> notices;
    BrowserLinks links([&](const QString& n) { notices.push_back(n); });
    BrowserPane pane(true);
    const double interval = 0.5;
    pane.setSelection({"a"});
    pane.setLastMouseLoad(100.0);

    // Within one double-click interval of a mouse load: refused.
    EXPECT_EQ(TrackList::startEdit(pane, &links, false, "a", LibraryColumn::artist, 100.3, interval),
              TrackList::StartEdit::refused);
    EXPECT_EQ(pane.editTrace(), "; startEdit refused (selection 1, since load 0.30 s)");
    EXPECT_FALSE(pane.editingCell());

    // Two rows selected: not armed, and a late request is refused.
    pane.setSelection({"a", "b"});
    EXPECT_FALSE(TrackList::armed(pane, "a"));
    pane.setEditTrace("");
    EXPECT_EQ(TrackList::startEdit(pane, &links, false, "a", LibraryColumn::artist, 102.0, interval),
              TrackList::StartEdit::refused);
    EXPECT_EQ(pane.editTrace(), "; startEdit refused (selection 2, since load 2.00 s)");

    // Under library protection: the notice, and no editor.
    pane.setSelection({"a"});
    EXPECT_TRUE(TrackList::armed(pane, "a"));
    EXPECT_EQ(TrackList::startEdit(pane, &links, true, "a", LibraryColumn::artist, 102.0, interval),
              TrackList::StartEdit::refusedByProtection);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].toStdString(), L("r21bb.protected.edit"));
    EXPECT_FALSE(pane.editingCell());

    // Allowed: the cell edits; starting another cell moves the editing state to it.
    EXPECT_EQ(TrackList::startEdit(pane, &links, false, "a", LibraryColumn::artist, 102.0, interval),
              TrackList::StartEdit::started);
    EXPECT_EQ(pane.editingCell(), (InlineCellID{"a", LibraryColumn::artist}));
    TrackList::startEdit(pane, &links, false, "a", LibraryColumn::genre, 102.0, interval);
    EXPECT_EQ(pane.editingCell(), (InlineCellID{"a", LibraryColumn::genre}));
    EXPECT_EQ(pane.editTrace(), "; startEdit refused (selection 2, since load 2.00 s)"
                                "; startEdit refused (library protection); startEdit; startEdit");

    // An accepted mouse load ends editing; a second one within the interval is ignored.
    EXPECT_TRUE(TrackList::mouseLoadOnce(pane, 103.0, interval));
    EXPECT_FALSE(pane.editingCell());
    EXPECT_FALSE(TrackList::mouseLoadOnce(pane, 103.4, interval));
    EXPECT_TRUE(TrackList::mouseLoadOnce(pane, 103.6, interval));

    // With the model gone an edit is refused, never let through unchecked.
    EXPECT_EQ(TrackList::startEdit(pane, nullptr, false, "a", LibraryColumn::artist, 110.0, interval),
              TrackList::StartEdit::refusedByProtection);
}

TEST(InlineEditTest, OnlyListsOfTheLibraryAreEditable) {
    struct Case {
        BrowserSource source;
        bool editable;
    } cases[] = {{BrowserSource::collection(), true},
                 {BrowserSource::collectionFilter(BrowserSource::CategoryKind::genre, "Techno"), true},
                 {BrowserSource::playlist("P"), true},
                 {BrowserSource::treeFolder("cf"), true},
                 {BrowserSource::related(), true},
                 {BrowserSource::missing(), true},
                 {BrowserSource::playlistsAllTracks(), true},
                 {BrowserSource::history("2026-12-01"), false},
                 {BrowserSource::cratelineAll(), false},
                 {BrowserSource::crateline("x"), false},
                 {BrowserSource::appleAll(), false},
                 {BrowserSource::apple("x"), false},
                 {BrowserSource::folder(), false}};
    BrowserPane pane(true);
    pane.setSelection({"a"});
    for (const auto& c : cases) {
        EXPECT_EQ(TrackList::sourceAllowsEditing(c.source), c.editable) << int(c.source.kind);
        pane.setSource(c.source);
        EXPECT_EQ(TrackList::armed(pane, "a"), c.editable) << int(c.source.kind);
    }
}

TEST(SubBrowserMenuTest, ItemsIndentByDepthAndTitlesFollowTheSource) {
    LibraryStore store;
    store.playlists = {node("F1", "Sets", PlaylistNode::Kind::folder,
                            {node("F2", "Clubs", PlaylistNode::Kind::folder,
                                  {node("P1", "Warehouse", PlaylistNode::Kind::playlist)})}),
                       node("P2", "Warm Up", PlaylistNode::Kind::playlist)};
    for (const char* day : {"2026-12-01", "2026-12-03", "2026-12-02"}) {
        History h;
        h.day = day;
        store.histories.push_back(h);
    }
    const auto items = SubBrowserMenuItems::build(store, 42, false, true);
    std::vector<std::string> labels;
    for (const auto& i : items) labels.push_back((i.kind == SubBrowserItem::Kind::section ? "# " : "") + i.label);
    EXPECT_EQ(labels, (std::vector<std::string>{L("browser.collection", {int64_t(42)}), "# " + L("browser.playlists"),
                                                "Sets", "    Clubs", "        Warehouse", "Warm Up",
                                                "# " + L("browser.histories"), "HISTORY 2026-12-03",
                                                "HISTORY 2026-12-02", "HISTORY 2026-12-01"}));
    EXPECT_EQ(items[4].source, BrowserSource::playlist("P1"));
    EXPECT_EQ(items[7].source, BrowserSource::history("2026-12-03"));
    EXPECT_NE(L("browser.collection", {int64_t(42)}), L("browser.collection", {int64_t(43)}));

    // Without histories and Apple Music those parts are left out; Apple Music only when shown.
    LibraryStore bare;
    EXPECT_EQ(SubBrowserMenuItems::build(bare, 0, false, true).size(), 2u);
    EXPECT_EQ(SubBrowserMenuItems::build(bare, 0, true, false).size(), 2u);
    EXPECT_EQ(SubBrowserMenuItems::build(bare, 0, true, true).back().source, BrowserSource::appleAll());

    struct Case {
        BrowserSource source;
        std::string title;
    } cases[] = {{BrowserSource::playlist("P1"), "Warehouse"},
                 {BrowserSource::playlist("gone"), ""},
                 {BrowserSource::history("2026-12-02"), "HISTORY 2026-12-02"},
                 {BrowserSource::appleAll(), L("browser.itunes")},
                 {BrowserSource::missing(), L("browser.collection", {int64_t(42)})}};
    for (const auto& c : cases) EXPECT_EQ(SubBrowserMenuItems::title(c.source, store, 42), c.title) << c.title;
}

TEST(TrackFilterFromMasterTest, TempoAndSoundingKeyOfTheMasterDeck) {
    struct Case {
        const char* name;
        bool master;
        double snapshotBpm;
        std::optional<double> analysedBpm;
        std::optional<MusicalKey> key;
        int keyShift;
        double bpm;                       // expected
        std::set<std::string> keys;       // expected
    } cases[] = {
        {"no master", false, 128, 128.0, MusicalKey(9, true), 0, 100, {}},
        {"rounds up", true, 127.996, std::nullopt, std::nullopt, 0, 128.0, {}},
        {"rounds down", true, 127.994, std::nullopt, std::nullopt, 0, 127.99, {}},
        {"tempo 0 falls back", true, 0, 122.5, std::nullopt, 0, 122.5, {}},
        {"minor 9 up 3", true, 124, std::nullopt, MusicalKey(9, true), 3, 124, {MusicalKey(0, true).camelot()}},
        {"2 down 10", true, 124, std::nullopt, MusicalKey(2, false), -10, 124, {MusicalKey(4, false).camelot()}},
    };
    for (const auto& c : cases) {
        DeckDisplay other, deck;
        other.snapshot = DeckSnapshot{};
        other.snapshot->loaded = true;
        other.snapshot->bpm = 90;
        other.track = LibraryTrack{};
        deck.track = LibraryTrack{};
        deck.track->analysis = TrackAnalysis::make(300, c.analysedBpm, 0.1, 0.1, c.key, -9);
        deck.snapshot = DeckSnapshot{};
        deck.snapshot->loaded = true;
        deck.snapshot->isMaster = c.master;
        deck.snapshot->bpm = c.snapshotBpm;
        deck.snapshot->keyShift = c.keyShift;
        TrackFilter filter;
        filter.bpm = 100;
        filter.bpmRangePercent = 6;
        filter.ratingOn = true;
        EXPECT_EQ(TrackList::fromMaster({&other, &deck}, filter), c.master) << c.name;
        EXPECT_DOUBLE_EQ(filter.bpm, c.bpm) << c.name;
        EXPECT_EQ(filter.bpmOn, c.master) << c.name;
        EXPECT_EQ(filter.keys, c.keys) << c.name;
        EXPECT_EQ(filter.keyOn, !c.keys.empty()) << c.name;
        EXPECT_DOUBLE_EQ(filter.bpmRangePercent, 6) << c.name;  // the rest stays
        EXPECT_TRUE(filter.ratingOn) << c.name;
    }
}

}  // namespace
}  // namespace track_table_test
}  // namespace sorvane
