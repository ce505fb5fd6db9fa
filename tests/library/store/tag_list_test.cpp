#include <gtest/gtest.h>

#include <fstream>

#include "library/interchange/crateline_browse_settings.h"
#include "library/store/library_store.h"
#include "library/store/playlist_search.h"
#include "support/synth.h"

namespace sorvane {
namespace tag_list_test {
namespace {

using Ids = std::vector<std::string>;

LibraryStore withTracks(int n) {
    LibraryStore s;
    for (int i = 0; i < n; ++i) {
        StoredTrack t;
        t.id = "t" + std::to_string(i);
        t.path = "/m/" + t.id;
        s.tracks[t.id] = t;
    }
    return s;
}

TEST(TagList, AddRespectsTheLimit) {
    LibraryStore s = withTracks(110);
    for (int i = 0; i < 98; ++i) s.tagList.push_back("t" + std::to_string(i));
    const auto r = s.addToTagList({"t100", "t101", "t102", "t103", "t104", "t0", "ghost"});
    EXPECT_EQ(r, (LibraryStore::TagListAdd{2, 1, 3}));
    EXPECT_EQ(s.tagList.size(), 100u);
    LibraryStore e = withTracks(2);
    EXPECT_EQ(e.addToTagList({"t1", "t1"}), (LibraryStore::TagListAdd{1, 1, 0}));
}

TEST(TagList, MoveAndSave) {
    struct Row {
        std::set<int64_t> from;
        int64_t to;
        Ids expected;
    };
    for (const auto& row : std::vector<Row>{{{1, 3}, 0, {"b", "d", "a", "c"}},
                                            {{1, 3}, 4, {"a", "c", "b", "d"}},
                                            {{0}, 2, {"b", "a", "c", "d"}},
                                            {{7}, 0, {"a", "b", "c", "d"}}}) {
        LibraryStore s;
        s.tagList = {"a", "b", "c", "d"};
        s.moveInTagList(row.from, row.to);
        EXPECT_EQ(s.tagList, row.expected);
    }
    LibraryStore s;
    EXPECT_FALSE(s.saveTagListAsPlaylist("x"));
    EXPECT_TRUE(s.playlists.empty());
    s.tagList = {"a", "b"};
    const auto id = s.saveTagListAsPlaylist("Tags");
    ASSERT_TRUE(id);
    EXPECT_EQ(s.playlists.back().trackIDs, (Ids{"a", "b"}));
    EXPECT_EQ(s.tagList.size(), 2u);
}

TEST(Palette, SlotsBanksAndMoves) {
    EXPECT_EQ(LibraryStore::paletteSlot(1, 1), 5);
    EXPECT_FALSE(LibraryStore::paletteSlot(3, 0));
    EXPECT_FALSE(LibraryStore::paletteSlot(0, 4));
    LibraryStore s;
    s.paletteBank = 7;
    EXPECT_EQ(s.paletteSlotsShown(), (std::array<int64_t, 4>{8, 9, 10, 11}));
    s.selectPaletteBank(5);
    EXPECT_EQ(s.paletteBank, 7);
    s.selectPaletteBank(1);
    EXPECT_EQ(s.paletteBank, 1);

    for (int i = 0; i < 12; ++i) s.palette[size_t(i)] = "p" + std::to_string(i);
    const auto before = s.palette;
    s.movePaletteList(1, 6);
    EXPECT_EQ(s.palette, before);
    s.movePaletteList(4, 7);
    EXPECT_EQ(s.palette[4], "p5");
    EXPECT_EQ(s.palette[6], "p7");
    EXPECT_EQ(s.palette[7], "p4");
    EXPECT_EQ(s.palette[0], "p0");

    // Slot 4 of bank 1 points to a playlist that no longer exists.
    s.playlists = {PlaylistNode("L", PlaylistNode::Kind::playlist, {}, std::nullopt, "p5")};
    EXPECT_EQ(s.palettePlaylist(1), "p5");
    EXPECT_FALSE(s.palettePlaylist(4));
    EXPECT_FALSE(s.palettePlaylist(0));
}

TEST(PlaylistSearch, WordsAndMatches) {
    EXPECT_EQ(PlaylistSearch::words("house  vocal").size(), 2u);
    EXPECT_FALSE(PlaylistSearch::isActive(" \n\t"));
    PlaylistNode folder("Vocal Hits", PlaylistNode::Kind::folder, {}, std::nullopt, "F");
    folder.children->push_back(PlaylistNode("Other", PlaylistNode::Kind::playlist, {}, std::nullopt, "O"));
    PlaylistNode deep("Deep", PlaylistNode::Kind::folder, {}, std::nullopt, "D");
    deep.children->push_back(PlaylistNode("Vocal House Classics", PlaylistNode::Kind::playlist, {}, std::nullopt, "V"));
    deep.children->push_back(PlaylistNode("House", PlaylistNode::Kind::playlist, {}, std::nullopt, "H"));
    deep.children->push_back(PlaylistNode("Café", PlaylistNode::Kind::playlist, {}, std::nullopt, "C"));
    const std::vector<PlaylistNode> tree{folder, deep};

    auto ids = [](const std::vector<PlaylistNode>& nodes) {
        Ids out;
        for (const auto& n : nodes) out.push_back(n.id);
        return out;
    };
    EXPECT_EQ(ids(PlaylistSearch::matches("house vocal", tree)), Ids{"V"});
    EXPECT_EQ(ids(PlaylistSearch::matches("HOUSE", tree)), (Ids{"V", "H"}));
    EXPECT_EQ(ids(PlaylistSearch::matches("ＨＯＵＳＥ", tree)), (Ids{"V", "H"}));  // full width
    EXPECT_EQ(ids(PlaylistSearch::matches("cafe", tree)), Ids{});                  // diacritics count
    const auto folderHit = PlaylistSearch::matches("vocal hits", tree);
    ASSERT_EQ(folderHit.size(), 1u);
    EXPECT_EQ(folderHit[0].children->size(), 1u);  // taken whole
    EXPECT_EQ(ids(PlaylistSearch::matches("  ", tree)), (Ids{"F", "D"}));
}

TEST(CratelineBrowseSettings, WriteMyTagValue) {
    test::TempDir dir;
    auto read = [&](const std::string& text) {
        const auto f = dir / "crateline3.settings";
        std::ofstream(f) << text;
        return CratelineBrowseSettings::writeMyTag(f);
    };
    EXPECT_EQ(read(R"(<v name="writeMytag" val="1"/>)"), true);
    EXPECT_EQ(read(R"(<v name="writeMytag" val="0"/>)"), false);
    EXPECT_EQ(read(R"(<v name="writeMytag" val=""/>)"), std::nullopt);
    EXPECT_EQ(read(R"(<v name="writeMytag" val="yes"/>)"), std::nullopt);
    EXPECT_EQ(read(R"(<v name="writemytag" val="1"/>)"), std::nullopt);
    EXPECT_EQ(CratelineBrowseSettings::writeMyTag(dir / "missing"), std::nullopt);
}

}  // namespace
}  // namespace tag_list_test
}  // namespace sorvane
