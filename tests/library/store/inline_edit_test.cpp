#include <gtest/gtest.h>

#include "library/store/icu_collator.h"
#include "library/store/inline_edit.h"
#include "library/store/library_store.h"
#include "library/store/mix_name_tag.h"
#include "library/interchange/playlist_file.h"
#include "platform/json.h"

namespace sorvane {
namespace inline_edit_test {
namespace {

using C = LibraryColumn;
using V = InlineEdit::Value;
using Ids = std::vector<std::string>;

TEST(InlineEdit, TypedTextToValue) {
    struct Row {
        std::string text;
        C column;
        std::optional<V> expected;
    };
    const std::vector<Row> rows = {
        {"2024", C::year, V::ofNumber(2024)},
        {"12345", C::year, V::ofNumber(9999)},
        {"-5", C::playCount, V::ofNumber(0)},
        {"-0", C::playCount, std::nullopt},
        {"-", C::playCount, V::ofNumber(0)},
        {"70000", C::discNumber, V::ofNumber(65535)},
        {"7a", C::trackNumber, std::nullopt},
        {"99999999999999999999999", C::trackNumber, V::ofNumber(INT64_MAX)},
        {"", C::year, std::nullopt},
        {"", C::trackNumber, std::nullopt},
        {"128", C::bpm, V::ofBpmHundredths(12800)},
        {"128.5", C::bpm, V::ofBpmHundredths(12850)},
        {"128,50", C::bpm, V::ofBpmHundredths(12850)},
        {"128.", C::bpm, V::ofBpmHundredths(12800)},
        {".5", C::bpm, V::ofBpmHundredths(50)},
        {"1.5.", C::bpm, V::ofBpmHundredths(1500)},
        {"1000", C::bpm, V::ofBpmHundredths(99999)},
        {"abc", C::bpm, std::nullopt},
        {"99999999999999999999999.5", C::bpm, V::ofBpmHundredths(99999)},
        // Past the hundredths the tempo is cut, however many digits follow.
        {"128.505", C::bpm, V::ofBpmHundredths(12850)},
        {"128.99", C::bpm, V::ofBpmHundredths(12899)},
        {"128.5000000000000000000000", C::bpm, V::ofBpmHundredths(12850)},
        {"1.234.5", C::bpm, V::ofBpmHundredths(99999)},
        {"Warm up", C::title, V::ofText("Warm up")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(InlineEdit::value(row.text, row.column), row.expected);
    }
    std::string long300;
    for (int i = 0; i < 300; ++i) long300 += "\xC3\xA9";
    EXPECT_EQ(InlineEdit::value(long300, C::title)->text, long300.substr(0, 512));
    EXPECT_EQ(InlineEdit::truncated(long300.substr(0, 512)), long300.substr(0, 512));
}

TEST(InlineEdit, EditorsStarsAndClicks) {
    EXPECT_EQ(InlineEdit::editor(C::artist), InlineEdit::Editor::textWithNames);
    EXPECT_EQ(InlineEdit::editor(C::hotCue), InlineEdit::Editor::checkBox);
    EXPECT_EQ(InlineEdit::editor(C::time), std::nullopt);
    EXPECT_EQ(InlineEdit::editor(C::myTag), std::nullopt);
    EXPECT_EQ(InlineEdit::editor(int64_t(66)), InlineEdit::Editor::checkBox);
    EXPECT_EQ(InlineEdit::editor(int64_t(67)), InlineEdit::Editor::text);
    EXPECT_EQ(InlineEdit::editor(int64_t(80)), std::nullopt);
    EXPECT_EQ(cratelineID(C::lyricist), 72);

    const std::vector<std::pair<int64_t, int64_t>> stars = {{5, 0}, {6, 1}, {20, 1}, {21, 2}, {36, 2},
                                                            {37, 3}, {53, 4}, {68, 4}, {69, 5}, {500, 5}};
    for (const auto& [x, n] : stars) EXPECT_EQ(InlineEdit::stars(x), n) << x;

    using A = InlineClick::Action;
    EXPECT_EQ(InlineClick::action(C::rating, false, false, false, false, true, false), A::editNow);
    EXPECT_EQ(InlineClick::action(C::rating, false, true, false, false, true, false), A::none);
    EXPECT_EQ(InlineClick::action(C::rating, false, false, false, false, true, true), A::closeEditor);
    EXPECT_EQ(InlineClick::action(C::title, false, false, false, false, true, false), A::editAfterDelay);
    EXPECT_EQ(InlineClick::action(C::title, false, false, false, false, false, false), A::none);
    EXPECT_EQ(InlineClick::action(C::time, true, false, false, false, true, true), A::none);
    EXPECT_EQ(InlineClick::action(C::time, true, false, false, false, true, false), A::load);
    EXPECT_EQ(InlineClick::action(C::title, true, false, false, true, true, true), A::load);
    EXPECT_EQ(InlineClick::action(C::title, true, false, false, false, true, true), A::editAfterDelay);
    EXPECT_EQ(InlineClick::action(C::hotCue, true, false, false, false, true, true), A::editNow);
}

PlaylistNode node(const std::string& id, const std::string& name, PlaylistNode::Kind kind = PlaylistNode::Kind::playlist) {
    return PlaylistNode(name, kind, {}, std::nullopt, id);
}

TEST(ListEdits, RenameRefusalAndSorting) {
    LibraryStore s;
    PlaylistNode f = node("F", "Folder", PlaylistNode::Kind::folder);
    f.children = {node("1", "Beta"), node("2", "alpha"), node("3", "Gamma"), node("4", "alpha")};
    s.playlists = {f, node("T", "Top")};
    EXPECT_TRUE(s.renameRefused("1", "Gamma"));
    EXPECT_FALSE(s.renameRefused("1", "Beta"));   // its own name
    EXPECT_FALSE(s.renameRefused("1", "Top"));    // another level
    EXPECT_FALSE(s.renameRefused("1", "gamma"));  // case counts
    EXPECT_TRUE(s.renameRefused("T", "Folder"));
    EXPECT_FALSE(s.renameRefused("ghost", "Top"));

    const ICUCollator english("en", false);
    ASSERT_TRUE(english.hasCollator());
    s.sortItems("F", english);
    Ids order;
    for (const auto& c : *s.node("F")->children) order.push_back(c.id);
    EXPECT_EQ(order, (Ids{"2", "4", "1", "3"}));  // equal names keep their order
    const LibraryStore before = s;
    s.sortItems("T", english);
    EXPECT_EQ(s, before);
    EXPECT_EQ(ICUCollator::compare("ab", "abc"), -1);
    EXPECT_EQ(ICUCollator::compare(std::string("\xFF", 1), "a"), 1);
    EXPECT_EQ(ICUCollator::compare("x", "x"), 0);
}

TEST(ListEdits, PlayCountsHotCuesAndConditionCopies) {
    LibraryStore s;
    StoredTrack t;
    t.id = "A";
    t.playCount = 5;
    s.tracks["A"] = t;
    s.resetPlayCount({"A", "ghost"});
    EXPECT_EQ(s.tracks.at("A").playCount, 0);
    s.setHotCueAutoLoad({"A"}, true);
    EXPECT_EQ(s.tracks.at("A").edit.hotCueAutoLoad, true);
    s.setHotCueAutoLoad({"A"}, false);
    EXPECT_FALSE(s.tracks.at("A").edit.hotCueAutoLoad);

    EXPECT_EQ(LibraryStore::copyName("Warm up", "copy", {}), "Warm up copy");
    EXPECT_EQ(LibraryStore::copyName("Warm up", "copy", {"Warm up copy", "Warm up copy (1)"}), "Warm up copy (2)");

    RelatedCondition tempo{"c1", "Tempo", {RelatedCriterion::bpm(4, false)}, false, "RF", RelatedFileFormat{{true}, 128}};
    RelatedCondition other{"c2", "Tempo copy", {}, true, "RF", std::nullopt};
    RelatedCondition top{"c3", "Tempo copy (1)", {}, true, std::nullopt, std::nullopt};
    s.relatedConditions = {tempo, other, top};
    const auto copy = s.copyRelatedCondition("c1", "copy");
    ASSERT_TRUE(copy);
    ASSERT_EQ(s.relatedConditions.size(), 4u);
    const auto& made = s.relatedConditions[1];
    EXPECT_EQ(made.id, *copy);
    EXPECT_EQ(made.name, "Tempo copy (1)");
    EXPECT_EQ(made.criteria, tempo.criteria);
    EXPECT_EQ(made.fileFormat, tempo.fileFormat);
    EXPECT_EQ(made.folder, "RF");
    // A related folder of that name in the same place counts as taken too.
    s.relatedFolders = {{"RG", "Tempo copy (2)", std::string("RF")}};
    const auto second = s.copyRelatedCondition("c1", "copy");
    ASSERT_TRUE(second);
    EXPECT_EQ(s.relatedConditions[1].id, *second);
    EXPECT_EQ(s.relatedConditions[1].name, "Tempo copy (3)");
    EXPECT_FALSE(s.copyRelatedCondition("ghost", "copy"));
}

TEST(Placement, NewItemsAndSameNames) {
    LibraryStore s;
    PlaylistNode f = node("F", "Folder", PlaylistNode::Kind::folder);
    f.children = {node("a", "A"), node("b", "B"), node("c", "Dup")};
    s.playlists = {node("p0", "P0"), node("p1", "P1"), node("p2", "Dup"), f};
    EXPECT_EQ(s.newItemPlace(std::string("p2")), (LibraryStore::NewItemPlace{std::nullopt, 3}));
    EXPECT_EQ(s.newItemPlace(std::string("F")), (LibraryStore::NewItemPlace{std::string("F"), 0}));
    EXPECT_EQ(s.newItemPlace(std::string("b")), (LibraryStore::NewItemPlace{std::string("F"), 2}));
    EXPECT_EQ(s.newItemPlace(std::nullopt), (LibraryStore::NewItemPlace{std::nullopt, 0}));
    EXPECT_EQ(s.newItemPlace(std::string("ghost")), (LibraryStore::NewItemPlace{std::nullopt, 0}));

    s.add(node("n1", "N1"), LibraryStore::NewItemPlace{std::nullopt, -5});
    EXPECT_EQ(s.playlists.front().id, "n1");
    s.add(node("n2", "N2"), LibraryStore::NewItemPlace{std::string("F"), 100});
    EXPECT_EQ(s.node("F")->children->back().id, "n2");
    s.add(node("n3", "N3"), LibraryStore::NewItemPlace{std::string("p1"), 0});
    EXPECT_EQ(s.playlists.back().id, "n3");

    EXPECT_FALSE(s.canMove("F", std::string("a")));
    EXPECT_FALSE(s.canMove("F", std::string("F")));
    EXPECT_TRUE(s.canMove("F", std::nullopt));
    EXPECT_FALSE(s.canMove("ghost", std::nullopt));

    EXPECT_EQ(s.sameNameList("Dup", std::string("F"), std::nullopt), "c");
    EXPECT_EQ(s.sameNameList("Dup", std::nullopt, std::string("p2")), std::nullopt);
    s.palette[0] = "c";
    EXPECT_TRUE(s.moveReplacing("p2", std::string("F")));
    EXPECT_EQ(s.node("c"), nullptr);
    EXPECT_FALSE(s.palette[0]);
    EXPECT_EQ(s.node("F")->children->back().id, "p2");

    s.histories = {{"2024-01-01", {{"t1", 1}, {"t2", 2}}}};
    s.playlists.push_back(node("h", "HISTORY 2024-01-01"));
    const auto copied = s.copyHistoryReplacing("2024-01-01", "HISTORY 2024-01-01");
    ASSERT_TRUE(copied);
    EXPECT_EQ(s.node("h"), nullptr);
    EXPECT_EQ(s.node(*copied)->trackIDs, (Ids{"t1", "t2"}));
    EXPECT_FALSE(s.copyHistoryReplacing("2023-01-01", "x"));
}

TEST(Placement, ReplacingNeverDeletesAFolderThatHoldsTheMovedNode) {
    LibraryStore s;
    PlaylistNode inner = node("in", "House", PlaylistNode::Kind::folder);
    inner.children = {node("deep", "House")};
    PlaylistNode house = node("F", "House", PlaylistNode::Kind::folder);
    house.children = {node("p", "House"), inner};
    s.playlists = {node("x", "Other"), house};
    const auto before = s.playlists;
    // Playlist "House" inside folder "House", moved to the top level with "replace"; and the
    // same two levels down.
    EXPECT_FALSE(s.moveReplacing("p", std::nullopt));
    EXPECT_FALSE(s.moveReplacing("deep", std::nullopt));
    EXPECT_EQ(s.playlists, before);
    // A same-named node that is not an ancestor is still replaced.
    EXPECT_TRUE(s.moveReplacing("deep", std::string("F")));
    EXPECT_EQ(s.node("p"), nullptr);
    ASSERT_NE(s.node("deep"), nullptr);
    EXPECT_EQ(s.node("F")->children->back().id, "deep");
}

TEST(Placement, AutomixListsSmartLimitAndTextColumns) {
    LibraryStore s;
    PlaylistNode f = node("F", "Automix (1)", PlaylistNode::Kind::folder);
    f.children = {node("in", "Automix (2)")};  // names inside folders are not taken
    s.playlists = {node("x", "Automix"), f};
    const std::string id = s.saveAutomixList({"/m/a.mp3", "/m/b.mp3", "/m/a.mp3"}, "Automix");
    const PlaylistNode* saved = s.node(id);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->name, "Automix (2)");
    EXPECT_EQ(saved->trackIDs.size(), 3u);
    EXPECT_EQ(saved->trackIDs[0], saved->trackIDs[2]);
    EXPECT_TRUE(s.tracks.at(saved->trackIDs[0]).inCollection);

    LibraryStore smart;
    PlaylistNode holder = node("H", "H", PlaylistNode::Kind::folder);
    for (int i = 0; i < 127; ++i) holder.children->push_back(node("s" + std::to_string(i), "S", PlaylistNode::Kind::smart));
    smart.playlists = {holder};
    EXPECT_TRUE(smart.canCreateIntelligentPlaylist());
    smart.playlists.push_back(node("last", "S", PlaylistNode::Kind::smart));
    EXPECT_EQ(smart.intelligentPlaylistCount(), 128);
    EXPECT_FALSE(smart.canCreateIntelligentPlaylist());

    EXPECT_EQ(PlaylistFile::txtColumnIDs({21, 22, 65, 29}), (std::vector<int64_t>{21, 22, 29}));
    EXPECT_EQ(PlaylistFile::txtColumnIDs({25, 21, 63, 34, 23}), (std::vector<int64_t>{25, 21, 22, 29, 34, 23}));
    EXPECT_EQ(PlaylistFile::txtColumns({C::title, C::hotCue, C::bpm}), (std::vector<C>{C::title, C::bpm}));

    std::string long300(300, 'm');
    EXPECT_EQ(MixNameTag::pick(long300, std::nullopt).size(), 256u);
    EXPECT_EQ(MixNameTag::pick(std::nullopt, std::string("Extended")), "Extended");
    EXPECT_EQ(MixNameTag::pick(std::nullopt, std::nullopt), "");
}

}  // namespace
}  // namespace inline_edit_test
}  // namespace sorvane

namespace sorvane {
namespace inline_edit_test {
namespace {

TEST(ICUCollator, PrimaryStrengthIgnoresCaseAndAccents) {
    const ICUCollator primary("en", true);
    const ICUCollator full("en", false);
    EXPECT_EQ(primary.sortKey("Cafe"), primary.sortKey("caf\xC3\xA9"));
    EXPECT_NE(full.sortKey("Cafe"), full.sortKey("caf\xC3\xA9"));
    EXPECT_LT(ICUCollator::compare(full.sortKey("alpha"), full.sortKey("Beta")), 0);
}

}  // namespace
}  // namespace inline_edit_test
}  // namespace sorvane
