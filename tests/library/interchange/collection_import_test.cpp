#include <gtest/gtest.h>

#include <fstream>

#include "library/interchange/collection_import.h"
#include "library/store/library_store_file.h"
#include "library/store/track_artwork.h"
#include "library/store/track_info_draft.h"
#include "support/synth.h"

namespace sorvane {
namespace collection_import_test {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p, const std::string& bytes = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::vector<std::string> names(const std::vector<fs::path>& files, const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(fs::relative(f, root).string());
    return out;
}

TEST(CollectionImport, AudioByExtension) {
    for (const char* yes : {"Track.MP3", "track.Flac", "a.aiff", "b.m4v"}) EXPECT_TRUE(CollectionImport::isAudio(yes)) << yes;
    for (const char* no : {"notes.txt", "noextension", "song.ogg", "mp3"}) EXPECT_FALSE(CollectionImport::isAudio(no)) << no;
}

TEST(CollectionImport, ListingSkipsHiddenDedupsAndSortsLikeFinder) {
    test::TempDir dir;
    const fs::path root = dir / "drop";
    touch(root / "Track 10.mp3");
    touch(root / "Track 2.mp3");
    touch(root / "b.wav");
    touch(root / "A.flac");
    touch(root / "notes.txt");
    touch(root / ".hidden.mp3");
    touch(root / ".secret/inside.mp3");
    touch(root / "Album.mp3/inner.wav");  // a folder with an audio extension
    fs::create_directories(root / "Empty.mp3");
    touch(dir / ".direct.mp3");

    const auto files = CollectionImport::files(
        {root, dir / ".direct.mp3", root / "sub" / ".." / "b.wav", dir / "missing.mp3"});
    EXPECT_EQ(names(files, dir.path()),
              (std::vector<std::string>{".direct.mp3", "drop/A.flac", "drop/Album.mp3/inner.wav", "drop/b.wav",
                                        "drop/Track 2.mp3", "drop/Track 10.mp3"}));
    // The folder given directly is walked, not taken as a file.
    EXPECT_EQ(names(CollectionImport::files({root / "Album.mp3"}), dir.path()),
              std::vector<std::string>{"drop/Album.mp3/inner.wav"});
}

TEST(CollectionImport, AddCountsWhatWasThere) {
    LibraryStore s;
    PathIndex index;
    const std::string removed = s.ensureTrack("/m/r.mp3", index, 0.0, true);
    s.removeFromCollection({removed});
    s.ensureTrack("/m/in.mp3", index, 0.0, true);
    const auto out = CollectionImport::add({"/m/in.mp3", "/m/r.mp3", "/m/new.mp3", "/m/new.mp3"}, s, 42.0);
    EXPECT_EQ(out.already, 2);
    EXPECT_EQ(out.added, (std::vector<fs::path>{"/m/r.mp3", "/m/new.mp3"}));
    EXPECT_TRUE(s.tracks.at(removed).inCollection);
    EXPECT_FALSE(s.tracks.at(removed).removed);
    EXPECT_EQ(s.tracks.size(), 3u);
    EXPECT_EQ(s.tracks.at(*s.trackID("/m/new.mp3")).added, 42.0);
}

TEST(TrackInfoDraft, YearRules) {
    struct Row {
        std::string year;
        bool ok;
        std::optional<int64_t> stored;
    };
    const std::vector<Row> rows = {
        {"2024", true, 2024}, {"+2024", true, 2024}, {"0", true, 0},     {"12a", false, {}},
        {"10000", false, {}}, {"-1", false, {}},     {"\xD9\xA2\xD9\xA0", false, {}}, {"2024\n", false, {}},
        {"", true, {}},       {"--5", false, {}},
    };
    TrackEdit edit;
    edit.year = 1990;
    TrackInfoDraft start;
    start.year = "1990";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.year);
        TrackInfoDraft d = start;
        d.year = row.year;
        auto r = d.saved(start, edit);
        ASSERT_EQ(r.ok(), row.ok);
        if (row.ok) {
            EXPECT_EQ(r->year, row.stored);
        }
    }
    // Spaces around an unchanged year: unchanged.
    TrackInfoDraft spaced = start;
    spaced.year = " 1990\xC2\xA0";
    EXPECT_EQ(spaced.saved(start, TrackEdit{})->year, std::nullopt);
}

TEST(TrackInfoDraft, OnlyChangedFieldsBecomeOverrides) {
    TrackEdit edit;
    edit.comment = "old";
    edit.rating = 3;
    edit.label = "elsewhere";
    const TrackInfoDraft start = TrackInfoDraft::fromTrack("Song", std::string("Art"), std::nullopt, std::nullopt, edit);
    EXPECT_EQ(start.comment, "old");
    EXPECT_EQ(start.label, "elsewhere");
    EXPECT_EQ(*start.saved(start, edit), edit);

    TrackInfoDraft d = start;
    d.title = "";
    d.comment = "";
    d.genre = "House";
    const TrackEdit out = *d.saved(start, edit);
    EXPECT_EQ(out.title, "");  // cleared title is stored as typed
    EXPECT_FALSE(out.comment);  // cleared comment drops the override
    EXPECT_EQ(out.genre, "House");
    EXPECT_EQ(out.label, "elsewhere");
    EXPECT_EQ(out.rating, 3);

    EXPECT_EQ(start.following(start, d), d);
    EXPECT_EQ(d.following(start, start), d);

    LibraryStore s;
    StoredTrack t;
    t.id = "T";
    t.edit = edit;
    s.tracks["T"] = t;
    TrackInfoDraft bad = start;
    bad.year = "x";
    EXPECT_EQ(s.saveInfo(bad, start, "T"), TrackInfoDraft::Problem::year);
    EXPECT_EQ(s.tracks.at("T").edit, edit);
    EXPECT_EQ(s.saveInfo(d, start, "T"), std::nullopt);
    EXPECT_EQ(s.tracks.at("T").edit, out);
    EXPECT_EQ(s.saveInfo(d, start, "ghost"), std::nullopt);
    s.setArtwork(std::string("A.png"), {"T", "ghost"});
    EXPECT_EQ(s.tracks.at("T").edit.artwork, "A.png");
    s.setArtwork(std::nullopt, {"T"});
    EXPECT_FALSE(s.tracks.at("T").edit.artwork);
}

TEST(TrackArtwork, KindAndStore) {
    const std::string png("\x89PNG\r\n\x1A\n rest", 13);
    EXPECT_EQ(TrackArtwork::kind(std::string("\xFF\xD8\xFF\xE0", 4)), TrackArtwork::Kind::jpeg);
    EXPECT_EQ(TrackArtwork::kind(png), TrackArtwork::Kind::png);
    EXPECT_FALSE(TrackArtwork::kind(std::string("\xFF\xD8", 2)));
    EXPECT_FALSE(TrackArtwork::kind(png.substr(0, 7)));

    test::TempDir dir;
    touch(dir / "cover.jpg", png);
    touch(dir / "text.jpg", "hello");
    const fs::path art = LibraryStoreFile::artworkDirectory(dir / "Library");
    auto stored = TrackArtwork::store(dir / "cover.jpg", art);
    ASSERT_TRUE(stored.ok());
    EXPECT_TRUE(TrackArtwork::isStoredName(*stored));
    EXPECT_EQ(stored->substr(37), "png");
    EXPECT_TRUE(fs::exists(art / *stored));
    EXPECT_TRUE(fs::exists(dir / "cover.jpg"));
    EXPECT_EQ(TrackArtwork::store(dir / "text.jpg", art).error(), TrackArtwork::Failure::unsupported);
    EXPECT_EQ(TrackArtwork::store(dir / "none.jpg", art).error(), TrackArtwork::Failure::unsupported);

    // Names from the library file resolve only as one UUID.jpg|png component.
    EXPECT_TRUE(TrackArtwork::location(*stored, art));
    for (const char* bad : {"../../etc/passwd", "/etc/passwd", "x.png", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F.gif",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5F.png/..", ""})
        EXPECT_FALSE(TrackArtwork::location(bad, art)) << bad;
}

}  // namespace
}  // namespace collection_import_test
}  // namespace sorvane
