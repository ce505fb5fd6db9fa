#include <gtest/gtest.h>

#include "library/store/library_store.h"

namespace sorvane {
namespace playlist_tree_test {
namespace {

using Kind = PlaylistNode::Kind;
using Ids = std::vector<std::string>;

PlaylistNode folder(const std::string& id, std::vector<PlaylistNode> children = {}) {
    PlaylistNode n(id, Kind::folder, {}, std::nullopt, id);
    *n.children = std::move(children);
    return n;
}
PlaylistNode playlist(const std::string& id, Ids tracks = {}) {
    return PlaylistNode(id, Kind::playlist, std::move(tracks), std::nullopt, id);
}
PlaylistNode smart(const std::string& id) { return PlaylistNode(id, Kind::smart, {}, std::nullopt, id); }

// Top: F1 [ P1, F2 [ P2 ] ], P3, S1
LibraryStore sample() {
    LibraryStore s;
    s.playlists = {folder("F1", {playlist("P1", {"A", "B"}), folder("F2", {playlist("P2", {"B", "C"})})}),
                   playlist("P3"), smart("S1")};
    return s;
}

Ids names(const std::vector<PlaylistNode>& nodes) {
    Ids out;
    for (const auto& n : nodes) out.push_back(n.id);
    return out;
}

TEST(PlaylistTree, ConstructorSetsChildrenAndRules) {
    EXPECT_TRUE(folder("F").children && folder("F").children->empty());
    EXPECT_FALSE(playlist("P").children);
    SmartPlaylist rules;
    rules.matchAll = false;
    const PlaylistNode p("P", Kind::playlist, {}, rules, "P");
    EXPECT_FALSE(p.smart);
    ASSERT_TRUE(smart("S").smart);
    EXPECT_TRUE(smart("S").smart->matchAll);
}

TEST(PlaylistTree, SearchAndTracks) {
    const LibraryStore s = sample();
    ASSERT_NE(s.node("P2"), nullptr);
    EXPECT_EQ(s.node("nope"), nullptr);
    EXPECT_EQ(s.playlists[0].allIDs(), (Ids{"F1", "P1", "F2", "P2"}));
    EXPECT_EQ(s.trackIDs("F1"), (Ids{"A", "B", "C"}));
    EXPECT_EQ(s.playlists[0].flatTrackIDs(), (Ids{"A", "B", "B", "C"}));
    EXPECT_TRUE(s.trackIDs("unknown").empty());
}

TEST(PlaylistTree, AddFallsBackToTheTopLevel) {
    LibraryStore s = sample();
    EXPECT_EQ(s.add(playlist("N1"), std::string("F2")), "N1");
    EXPECT_EQ(names(*s.node("F2")->children), (Ids{"P2", "N1"}));
    EXPECT_EQ(s.add(playlist("N2"), std::string("P3")), "N2");
    EXPECT_EQ(s.add(playlist("N3"), std::string("missing")), "N3");
    EXPECT_EQ(names(s.playlists), (Ids{"F1", "P3", "S1", "N2", "N3"}));
}

TEST(PlaylistTree, DeleteEmptiesPaletteSlotsOfTheSubtree) {
    LibraryStore s = sample();
    s.palette[0] = "P2";
    s.palette[1] = "P3";
    s.palette[5] = "F2";
    s.deleteNode("F2");
    EXPECT_EQ(s.node("P2"), nullptr);
    EXPECT_FALSE(s.palette[0]);
    EXPECT_EQ(s.palette[1], "P3");
    EXPECT_FALSE(s.palette[5]);
    EXPECT_EQ(s.palette.size(), 12u);
    s.palette[2] = "ghost";
    s.deleteNode("ghost");
    EXPECT_FALSE(s.palette[2]);
}

TEST(PlaylistTree, MoveRules) {
    struct Row {
        const char* name;
        std::string id;
        std::optional<std::string> parent;
        std::optional<int64_t> position;
        Ids top;   // expected top-level order
        Ids inF1;  // expected children of F1
    };
    const std::vector<Row> rows = {
        {"into own descendant", "F1", "F2", std::nullopt, {"F1", "P3", "S1"}, {"P1", "F2"}},
        {"into itself", "F1", "F1", std::nullopt, {"F1", "P3", "S1"}, {"P1", "F2"}},
        {"into a playlist", "P3", "P1", std::nullopt, {"F1", "P3", "S1"}, {"P1", "F2"}},
        {"into unknown", "P3", "zzz", std::nullopt, {"F1", "P3", "S1"}, {"P1", "F2"}},
        {"unknown node", "zzz", std::nullopt, 0, {"F1", "P3", "S1"}, {"P1", "F2"}},
        {"position beyond end", "P3", "F1", 99, {"F1", "S1"}, {"P1", "F2", "P3"}},
        {"to top at 0", "P1", std::nullopt, 0, {"P1", "F1", "P3", "S1"}, {"F2"}},
        {"within own level", "F1", std::nullopt, 2, {"P3", "S1", "F1"}, {"P1", "F2"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LibraryStore s = sample();
        s.move(row.id, row.parent, row.position);
        EXPECT_EQ(names(s.playlists), row.top);
        EXPECT_EQ(names(*s.node("F1")->children), row.inF1);
    }
}

TEST(PlaylistTree, TrackListEdits) {
    LibraryStore s = sample();
    // Only playlists take appended tracks.
    const LibraryStore before = s;
    s.addTracks({"X"}, "F1", false);
    s.addTracks({"X"}, "S1", false);
    s.addTracks({}, "P3", false);
    s.addTracks({"X"}, "missing", false);
    EXPECT_EQ(s, before);

    s.update("P3", [](PlaylistNode& n) { n.trackIDs = {"B"}; });
    s.addTracks({"A", "B", "A"}, "P3", false);
    EXPECT_EQ(s.node("P3")->trackIDs, (Ids{"B", "A", "B", "A"}));
    s.update("P3", [](PlaylistNode& n) { n.trackIDs = {"B"}; });
    s.addTracks({"A", "B", "A"}, "P3", true);
    EXPECT_EQ(s.node("P3")->trackIDs, (Ids{"B", "A"}));

    // Nested three levels deep changes only that playlist.
    s.addTracks({"Z"}, "P2", true);
    EXPECT_EQ(s.node("P2")->trackIDs, (Ids{"B", "C", "Z"}));
    EXPECT_EQ(s.node("P1")->trackIDs, (Ids{"A", "B"}));

    EXPECT_FALSE(s.addingDuplicates({"Q", "Q"}, "P1"));
    EXPECT_TRUE(s.addingDuplicates({"Q", "A"}, "P1"));
    EXPECT_FALSE(s.addingDuplicates({"A"}, "F1"));

    s.update("P1", [](PlaylistNode& n) { n.trackIDs = {"A", "B", "A"}; });
    s.removeTracks({"A"}, "P1");
    EXPECT_EQ(s.node("P1")->trackIDs, (Ids{"B"}));
}

TEST(PlaylistTree, MoveTracksLandsBeforeTheDestination) {
    struct Row {
        std::set<int64_t> offsets;
        int64_t destination;
        Ids expected;
    };
    const std::vector<Row> rows = {
        {{0}, 3, {"B", "C", "A", "D"}},
        {{2}, 0, {"C", "A", "B", "D"}},
        {{1, 3}, 0, {"B", "D", "A", "C"}},
        {{1, 3}, 4, {"A", "C", "B", "D"}},
        {{1, 9}, 0, {"B", "A", "C", "D"}},
    };
    for (const auto& row : rows) {
        LibraryStore s;
        s.playlists = {playlist("P", {"A", "B", "C", "D"})};
        s.moveTracks("P", row.offsets, row.destination);
        EXPECT_EQ(s.node("P")->trackIDs, row.expected);
    }
}

TEST(PlaylistTree, RenumberReplacesTheWholeList) {
    EXPECT_EQ(LibraryStore::renumberedTrackOrder({"a", "b", "c", "d"}, {"c", "a"}), (Ids{"c", "a", "b", "d"}));
    LibraryStore s = sample();
    s.renumberTrackOrder("P1", {"B"});
    EXPECT_EQ(s.node("P1")->trackIDs, (Ids{"B", "A"}));
    s.update("P3", [](PlaylistNode& n) { n.trackIDs = {"A"}; });
    s.renumberTrackOrder("P3", {"A"});  // fewer than two: unchanged
    EXPECT_EQ(s.node("P3")->trackIDs, (Ids{"A"}));
}

}  // namespace
}  // namespace playlist_tree_test
}  // namespace sorvane
