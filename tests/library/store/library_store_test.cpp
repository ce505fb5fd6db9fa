#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <fstream>

#include "library/store/library_store.h"
#include "library/store/library_store_file.h"
#include "library/store/playlist_all_tracks_setting.h"
#include "library/store/my_tag_comments.h"
#include "platform/defaults.h"
#include "platform/hashing.h"
#include "platform/json.h"
#include "support/synth.h"

namespace sorvane {
namespace library_store_test {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::string>;

TEST(LibraryStoreTracks, EnsureTrackMatchesByPathKey) {
    test::TempDir dir;
    const fs::path file = dir / "Caf\xC3\xA9.mp3";  // precomposed é
    { std::ofstream(file) << "12345"; }
    LibraryStore s;
    PathIndex index = s.pathIndex();
    const std::string id = s.ensureTrack(file, index, 100.0, true);
    EXPECT_TRUE(isUUID(id));
    const StoredTrack& t = s.tracks.at(id);
    EXPECT_EQ(t.size, 5);
    EXPECT_EQ(t.added, 100.0);
    EXPECT_TRUE(t.inCollection);

    // A ".." spelling and a decomposed spelling find the same track.
    const fs::path dotted = dir.path() / "sub" / ".." / "Caf\xC3\xA9.mp3";
    const fs::path decomposed = dir / "Cafe\xCC\x81.mp3";
    EXPECT_EQ(s.ensureTrack(dotted, index, std::nullopt, false), id);
    EXPECT_EQ(s.ensureTrack(decomposed, index, std::nullopt, false), id);
    EXPECT_EQ(s.trackID(decomposed), id);
    EXPECT_FALSE(s.trackID(dir / "other.mp3"));

    // A file that cannot be examined gets no size; added defaults to now.
    const std::string missing = s.ensureTrack(dir / "missing.mp3", index, std::nullopt, false);
    EXPECT_FALSE(s.tracks.at(missing).size);
    EXPECT_NEAR(*s.tracks.at(missing).added, nowReferenceSeconds(), 60);
    EXPECT_FALSE(s.tracks.at(missing).inCollection);
}

TEST(LibraryStoreTracks, MembershipStates) {
    LibraryStore s;
    PathIndex index;
    const std::string id = s.ensureTrack("/music/a.mp3", index, 1.0, true);
    s.tracks.at(id).playCount = 3;
    s.tracks.at(id).myTags = {"genre.0"};
    s.removeFromCollection({id});
    EXPECT_FALSE(s.tracks.at(id).inCollection);
    EXPECT_TRUE(s.tracks.at(id).removed);

    // Not in the collection: nothing changes.
    EXPECT_EQ(s.ensureTrack("/music/a.mp3", index, std::nullopt, false), id);
    EXPECT_TRUE(s.tracks.at(id).removed);
    // Back into the collection under the old identifier, with its data.
    EXPECT_EQ(s.ensureTrack("/music/a.mp3", index, std::nullopt, true), id);
    EXPECT_TRUE(s.tracks.at(id).inCollection);
    EXPECT_FALSE(s.tracks.at(id).removed);
    EXPECT_EQ(s.tracks.at(id).playCount, 3);
    EXPECT_EQ(s.tracks.at(id).myTags, Ids{"genre.0"});

    // An index entry naming a vanished track gives a new track.
    s.tracks.erase(id);
    const std::string fresh = s.ensureTrack("/music/a.mp3", index, std::nullopt, true);
    EXPECT_NE(fresh, id);
    EXPECT_EQ(index.at(LibraryStore::pathKey("/music/a.mp3")), fresh);

    s.relocate("unknown", "/x.mp3");
    s.relocate(fresh, "/new/./place/../b.mp3");
    EXPECT_EQ(s.tracks.at(fresh).path, "/new/b.mp3");
}

TEST(LibraryStoreTracks, RelatedPresetsAreAddedOnce) {
    LibraryStore s;
    RelatedCondition existing{"preset-bpm-key", "Mine", {}, true, std::nullopt, std::nullopt};
    s.relatedConditions = {existing};
    RelatedCondition other{"preset-artist", "Artist", {}, true, std::nullopt, std::nullopt};
    EXPECT_TRUE(s.makeRelatedPresetsOnce({existing, other}));
    EXPECT_EQ(s.relatedConditions.size(), 2u);
    EXPECT_EQ(s.relatedConditions[0].name, "Mine");
    EXPECT_FALSE(s.makeRelatedPresetsOnce({other}));
    EXPECT_EQ(s.relatedConditions.size(), 2u);
}

TEST(PlayHistory, PlaysByDay) {
    const TimeZone utc = TimeZone::utc();
    auto at = [](int day, int hour, int minute) {
        // 2024-01-<day> hour:minute UTC
        return 1704067200.0 - kReferenceDateUnixSeconds + (day - 1) * 86400.0 + hour * 3600.0 + minute * 60.0;
    };
    LibraryStore s;
    PathIndex index;
    const std::string a = s.ensureTrack("/m/a.mp3", index, 0.0, true);
    s.recordPlay(a, at(5, 23, 59), utc);
    s.recordPlay(a, at(5, 23, 59) + 30, utc);
    s.recordPlay(a, at(6, 0, 1), utc);
    s.recordPlay("ghost", at(6, 0, 2), utc);
    s.recordPlay(a, at(1, 12, 0), utc);  // an earlier day still goes last
    ASSERT_EQ(s.histories.size(), 3u);
    EXPECT_EQ(s.histories[0].day, "2024-01-05");
    EXPECT_EQ(s.histories[0].entries.size(), 2u);
    EXPECT_EQ(s.histories[1].day, "2024-01-06");
    EXPECT_EQ(s.histories[1].entries.size(), 2u);
    EXPECT_EQ(s.histories[2].day, "2024-01-01");
    EXPECT_EQ(s.tracks.at(a).playCount, 4);
    // Moments the library file cannot hold are not recorded, so saving keeps working.
    s.recordPlay(a, std::numeric_limits<double>::quiet_NaN(), utc);
    s.recordPlay(a, std::numeric_limits<double>::infinity(), utc);
    const std::string c = s.ensureTrack("/m/c.mp3", index, std::numeric_limits<double>::quiet_NaN(), true);
    EXPECT_TRUE(std::isfinite(*s.tracks.at(c).added));
    EXPECT_EQ(s.tracks.at(a).playCount, 4);
    EXPECT_TRUE(LibraryStoreFile::encode(s).ok());
    EXPECT_EQ(s.histories[0].name(), "HISTORY 2024-01-05");
    EXPECT_EQ(s.histories[0].month(), "2024-01");
    EXPECT_EQ(s.histories[0].year(), "2024");

    s.recordPlay("B", at(6, 1, 0), utc);
    s.recordPlay("A2", at(6, 1, 1), utc);
    const auto copied = s.copyHistoryToPlaylist("2024-01-06", "HISTORY 2024-01-06");
    ASSERT_TRUE(copied);
    EXPECT_EQ(s.playlists.back().id, *copied);
    EXPECT_EQ(s.playlists.back().trackIDs, (Ids{a, "ghost", "B", "A2"}));
    EXPECT_FALSE(s.playlists.back().children);
    EXPECT_FALSE(s.copyHistoryToPlaylist("1999-01-01", "x"));
    EXPECT_EQ(s.playlists.size(), 1u);
}

TEST(PlayHistory, RemoveFromCollectionTakesTracksOutOfEveryList) {
    LibraryStore s;
    PathIndex index;
    const std::string a = s.ensureTrack("/m/a.mp3", index, 0.0, true);
    const std::string b = s.ensureTrack("/m/b.mp3", index, 0.0, true);
    s.tracks.at(a).edit.title = "kept";
    PlaylistNode f("F", PlaylistNode::Kind::folder, {a}, std::nullopt, "F");
    f.children->push_back(PlaylistNode("P", PlaylistNode::Kind::playlist, {a, b, a}, std::nullopt, "P"));
    s.playlists = {f};
    s.tagList = {b, a};
    s.histories = {{"2024-01-01", {{a, 1}}}, {"2024-01-02", {{b, 2}, {a, 3}}}};
    s.palette[0] = "P";
    s.removeFromCollection({a, "unknown"});
    EXPECT_TRUE(s.node("F")->trackIDs.empty());
    EXPECT_EQ(s.node("P")->trackIDs, Ids{b});
    EXPECT_EQ(s.tagList, Ids{b});
    ASSERT_EQ(s.histories.size(), 2u);
    EXPECT_TRUE(s.histories[0].entries.empty());
    EXPECT_EQ(s.histories[1].entries.size(), 1u);
    EXPECT_EQ(s.palette[0], "P");
    EXPECT_EQ(s.tracks.at(a).edit.title, "kept");
}

LibraryStore tagged() {
    LibraryStore s;
    StoredTrack t;
    t.id = "T";
    t.path = "/m/t.mp3";
    t.inCollection = true;
    s.tracks["T"] = t;
    t.id = "U";
    s.tracks["U"] = t;
    return s;
}

TEST(MyTags, AttachDetachDelete) {
    LibraryStore s = tagged();
    s.setMyTag("genre.1", {"T", "ghost", "U"}, true);
    s.setMyTag("genre.1", {"T"}, true);
    EXPECT_EQ(s.tracks.at("T").myTags, Ids{"genre.1"});
    EXPECT_EQ(s.tracks.at("U").myTags, Ids{"genre.1"});
    s.tracks.at("T").myTags = {"x", "genre.1", "x"};
    s.setMyTag("x", {"T"}, false);
    EXPECT_EQ(s.tracks.at("T").myTags, Ids{"genre.1"});

    EXPECT_EQ(s.myTagName("genre.0"), "Acid House");
    EXPECT_FALSE(s.myTagName("nope"));
    s.deleteMyTag("components.0");
    s.deleteMyTag("components.1");
    EXPECT_TRUE(s.myTagCategories[1].tags.empty());
    EXPECT_EQ(s.myTagCategories.size(), 4u);
    s.deleteMyTag("genre.1");
    EXPECT_TRUE(s.tracks.at("T").myTags.empty());
}

TEST(MyTags, CommentBlock) {
    // A comment keeps its own text and gains one block of tags.
    EXPECT_EQ(MyTagComments::comment("warm-up", {"Deep House", "Lounge"}), "warm-up /* Deep House / Lounge */");
    EXPECT_EQ(MyTagComments::comment("", {"House", "Vocal"}), " /* House / Vocal */");
    EXPECT_EQ(MyTagComments::comment("old /* X */ tail", {}), "old");
    EXPECT_EQ(MyTagComments::comment("a", {"", "B"}), "a /* B */");

    // 253-scalar limit, counted in scalars (é is one scalar, two bytes).
    std::string base245;
    for (int i = 0; i < 245; ++i) base245 += "\xC3\xA9";
    const std::string out = MyTagComments::comment(base245, {"0123456789", "abc"});
    EXPECT_EQ(out, base245 + " /* abc */");
    EXPECT_EQ(MyTagComments::scalarCount(out), 255);
    const std::string base253(253, 'x');
    EXPECT_EQ(MyTagComments::comment(base253, {"a"}), base253);
}

TEST(MyTags, WriteOrEraseOverTheLibrary) {
    LibraryStore s = tagged();
    s.tracks.at("T").edit.comment = "warm-up";
    s.tracks.at("T").myTags = {"situation.2", "genre.1"};  // Lounge, Deep House
    StoredTrack removed = s.tracks.at("T");
    removed.id = "R";
    removed.inCollection = false;
    removed.removed = true;
    removed.edit.comment = "keep /* me */";
    s.tracks["R"] = removed;
    s.tracks.at("U").edit.comment = "no tags /* here */";

    EXPECT_EQ(s.writeOrEraseMyTagComments(true), Ids{"T"});
    EXPECT_EQ(s.tracks.at("T").edit.comment, "warm-up /* Deep House / Lounge */");  // category order
    EXPECT_TRUE(s.writeOrEraseMyTagComments(true).empty());
    EXPECT_EQ(s.tracks.at("R").edit.comment, "keep /* me */");
    EXPECT_EQ(s.tracks.at("U").edit.comment, "no tags /* here */");

    EXPECT_EQ(s.writeOrEraseMyTagComments(false), Ids{"T"});
    EXPECT_EQ(s.tracks.at("T").edit.comment, "warm-up");

    s.tracks.at("T").edit.comment = " /* Deep House */";
    s.writeOrEraseMyTagComments(false);
    EXPECT_FALSE(s.tracks.at("T").edit.comment);

    s.tracks.at("T").edit.comment = std::string(249, 'y') + " /* Old */";
    s.writeOrEraseMyTagComments(true);
    EXPECT_EQ(s.tracks.at("T").edit.comment, std::string(249, 'y'));
}

TEST(MyTags, RenameAndPerTrackRewrite) {
    LibraryStore s = tagged();
    s.tracks.at("T").myTags = {"situation.2", "genre.1"};
    s.setMyTag("genre.0", {"T"}, true, true);
    // Per-track writes follow the track's own order.
    EXPECT_EQ(s.tracks.at("T").edit.comment, " /* Lounge / Deep House / Acid House */");
    s.renameMyTag("genre.0", "Acid", {"T"}, false);
    EXPECT_EQ(s.tracks.at("T").edit.comment, " /* Lounge / Deep House / Acid House */");
    s.renameMyTag("genre.0", "Acid", {"T"}, true);
    EXPECT_EQ(s.tracks.at("T").edit.comment, " /* Lounge / Deep House / Acid */");
    s.deleteMyTag("situation.2", {"T"}, true);
    EXPECT_EQ(s.tracks.at("T").edit.comment, " /* Deep House / Acid */");
    s.setMyTag("genre.1", {"T"}, false, true);
    s.setMyTag("genre.0", {"T"}, false, true);
    EXPECT_FALSE(s.tracks.at("T").edit.comment);
}

TEST(MyTags, DragAndDrop) {
    LibraryStore s;
    const auto& genre = s.myTagCategories[0];
    EXPECT_EQ(MyTagDrop::below("genre.0", genre, true), MyTagDrop::Below::category("genre"));
    EXPECT_EQ(MyTagDrop::below("genre.2", genre, true), MyTagDrop::Below::tag("genre.1"));
    EXPECT_EQ(MyTagDrop::below("genre.2", genre, false), MyTagDrop::Below::tag("genre.2"));
    EXPECT_EQ(MyTagDrop::below(std::nullopt, genre, false), MyTagDrop::Below::category("genre"));

    // Below the tag that already precedes it: nothing moves.
    EXPECT_FALSE(s.moveMyTag("genre.2", MyTagDrop::Below::tag("genre.1")));
    EXPECT_FALSE(s.moveMyTag("genre.0", MyTagDrop::Below::category("genre")));
    EXPECT_TRUE(s.moveMyTag("genre.0", MyTagDrop::Below::tag("genre.2")));
    Ids order;
    for (const auto& t : s.myTagCategories[0].tags) order.push_back(t.id);
    EXPECT_EQ(order, (Ids{"genre.1", "genre.2", "genre.0", "genre.3", "genre.4"}));
    EXPECT_TRUE(s.moveMyTag("genre.4", MyTagDrop::Below::category("genre")));
    EXPECT_EQ(s.myTagCategories[0].tags[0].id, "genre.4");

    // Into another category: the same name or a full column refuses.
    s.myTagCategories[3].tags = {{"u.0", "Deep House"}};
    EXPECT_FALSE(s.moveMyTag("genre.1", MyTagDrop::Below::category("untitled")));
    for (int i = 1; i < 50; ++i) s.myTagCategories[3].tags.push_back({"u." + std::to_string(i), std::to_string(i)});
    EXPECT_FALSE(s.moveMyTag("genre.2", MyTagDrop::Below::tag("u.3")));
    EXPECT_TRUE(s.moveMyTag("u.0", MyTagDrop::Below::tag("u.3")));  // within a full column
    EXPECT_TRUE(s.moveMyTag("genre.2", MyTagDrop::Below::tag("situation.0")));
    EXPECT_EQ(s.myTagCategories[2].tags[1].id, "genre.2");
}

}  // namespace
}  // namespace library_store_test
}  // namespace sorvane

namespace sorvane {
namespace library_store_test {
namespace {

TEST(LibraryStoreFolder, EnvironmentMovesTheLibraryFolder) {
    test::TempDir dir;
    ::setenv("SORVANE_LIBRARY_STORE", (dir / "lib").c_str(), 1);
    EXPECT_EQ(LibraryStoreFile::defaultDirectory(), dir / "lib");
    ::unsetenv("SORVANE_LIBRARY_STORE");
    EXPECT_EQ(LibraryStoreFile::defaultDirectory().filename(), "Library");
    EXPECT_EQ(LibraryStoreFile::artworkDirectory(dir / "lib"), dir / "lib/Artwork");
}

TEST(PlaylistAllTracksSetting, DefaultsToShowingAllTracks) {
    auto defaults = Defaults::inMemory();
    EXPECT_TRUE(PlaylistAllTracksSetting::load(*defaults));
    defaults->set("showPlaylistAllTracks", false);
    EXPECT_FALSE(PlaylistAllTracksSetting::load(*defaults));
    defaults->set("showPlaylistAllTracks", "no");
    EXPECT_TRUE(PlaylistAllTracksSetting::load(*defaults));
    EXPECT_FALSE(PlaylistAllTracksSetting::applied(false, LibraryTree::Inputs{}).playlistsAllTracks);
}

}  // namespace
}  // namespace library_store_test
}  // namespace sorvane
