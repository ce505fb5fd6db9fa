// The track value, the tag and file-fact readers over files written by our own tag writer, and
// the background tag reading of the model.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

#include "library/store/library_store_file.h"
#include "model/library/track_readers.h"
#include "model/model_harness.h"
#include "platform/tag_reader.h"
#include "support/tagged_files.h"

namespace sorvane {
namespace library_tags_test {
namespace {

namespace fs = std::filesystem;

MetadataItem item(std::string space, std::string key, std::optional<std::string> text,
                  std::optional<std::vector<uint8_t>> data = std::nullopt, std::optional<int64_t> number = std::nullopt) {
    return {std::move(space), std::move(key), std::move(text), std::move(data), number};
}

TEST(LibraryTrackValue, TitleRuleAndEquality) {
    LibraryTrack t;
    t.url = "/m/Artist - Song.final.mp3";
    EXPECT_EQ(t.title(), "Artist - Song.final");
    t.url = "/m/NoExtension";
    EXPECT_EQ(t.title(), "NoExtension");
    t.tagTitle = "";
    EXPECT_EQ(t.title(), "");

    LibraryTrack a;
    a.url = "/m/a.mp3";
    a.tagTitle = "Caf\xC3\xA9";
    LibraryTrack b = a;
    b.album = "other";
    b.genre = "other";
    b.info.bitrate = 320;
    b.cratelineID = "7";
    b.tagTitle = "Cafe\xCC\x81";  // canonically the same text
    EXPECT_EQ(a, b);
    b.artist = "X";
    EXPECT_NE(a, b);

    // A database key and the same key only analysed are not equal tracks.
    LibraryTrack d = a, e = a;
    d.databaseKey = DatabaseKey{"8A", MusicalKey(9, true)};
    e.analysis = TrackAnalysis::make(60, std::nullopt, std::nullopt, std::nullopt, MusicalKey(9, true), -8);
    EXPECT_NE(d, e);
    // An analysis without a tempo equals no analysis in the tempo step.
    LibraryTrack f = a;
    f.analysis = TrackAnalysis::make(60, std::nullopt, std::nullopt, std::nullopt, std::nullopt, -8);
    EXPECT_EQ(a, f);
}

TEST(TrackReaderRules, NumbersFromTextThenDataThenNumber) {
    struct Case {
        std::vector<MetadataItem> items;
        std::optional<int64_t> track;
    };
    const std::vector<Case> cases = {
        {{item("id3", "TRCK", "3/12")}, 3},
        {{item("id3", "TRCK", "0/12")}, std::nullopt},
        {{item("id3", "TRCK", "/12")}, 12},
        {{item("id3", "TRCK", " 7")}, 7},
        {{item("id3", "TRCK", "x"), item("mp4", "trkn", std::nullopt, std::vector<uint8_t>{0, 0, 0, 5, 0, 9, 0, 0})}, 5},
        {{item("mp4", "trkn", std::nullopt, std::vector<uint8_t>{0, 0, 0, 0, 0, 9, 0, 0})}, std::nullopt},
        {{item("mp4", "trkn", std::nullopt, std::vector<uint8_t>{0, 0, 4}, 6)}, 6},
    };
    for (const auto& c : cases) {
        FileMetadata m;
        m.opened = true;
        m.items = c.items;
        EXPECT_EQ(TrackReaders::numbers(m).track, c.track) << (c.items[0].text ? *c.items[0].text : "data");
    }
}

TEST(TrackReaderRules, FileInfoTexts) {
    FileMetadata id3;
    id3.opened = true;
    id3.items = {item("id3", "TIT3", std::string(300, 'm')), item("id3", "TDRL", "2021"),
                 item("itlk", "com.apple.iTunes.SUBTITLE", "ignored"), item("itlk", "x.Original Artist", "")};
    id3.items.push_back(item("itlk", "com.apple.iTunes.ORIGINAL ARTIST", "Orig"));
    TrackFileInfo info;
    TrackReaders::fileInfoTexts(id3, info);
    EXPECT_EQ(info.mixName, std::string(256, 'm'));
    EXPECT_EQ(info.releaseDate, "2021-01-01");
    EXPECT_EQ(info.originalArtist, "Orig");  // the first long-form item with a text

    // Any ID3 item: the mix name comes only from the ID3 subtitle, even when it is missing.
    FileMetadata onlyID3;
    onlyID3.opened = true;
    onlyID3.items = {item("id3", "TIT2", "T"), item("itlk", "com.apple.iTunes.SUBTITLE", "Extended")};
    TrackReaders::fileInfoTexts(onlyID3, info);
    EXPECT_EQ(info.mixName, "");
    FileMetadata mp4;
    mp4.opened = true;
    mp4.items = {item("mp4", "\xC2\xA9lyr", "Words"), item("itlk", "com.apple.iTunes.SUBTITLE", "Extended")};
    TrackReaders::fileInfoTexts(mp4, info);
    EXPECT_EQ(info.mixName, "Extended");
    EXPECT_EQ(info.lyricist, "Words");
}

TEST(TrackReaderFiles, TagsNumbersAndFactsOfAWrittenFile) {
    test::TempDir dir;
    const fs::path f = dir / "tagged.wav";
    const std::string png = "\x89PNG\r\n\x1a\n0000";
    test::writeTaggedWav(f, {{"TIT2", "   "},
                             {"TPE1", "Artist"},
                             {"TALB", ""},
                             {"TCON", "House"},
                             {"TRCK", "/12"},
                             {"TPOS", "2/2"},
                             {"TIT3", "Club Mix"},
                             {"TDRL", "2020-05-06T10:00"},
                             {"TPE2", "Band"},
                             {"APIC", png}});
    const auto tags = TrackReaders::readTags(f);
    EXPECT_EQ(tags.title, "   ");  // never trimmed
    EXPECT_EQ(tags.artist, "Artist");
    EXPECT_FALSE(tags.album);  // empty counts as none
    EXPECT_EQ(tags.genre, "House");
    const auto numbers = TrackReaders::readNumbers(f);
    EXPECT_EQ(numbers.track, 12);
    EXPECT_EQ(numbers.disc, 2);
    const TrackFileInfo info = TrackReaders::readFileInfo(f);
    EXPECT_EQ(info.mixName, "Club Mix");
    EXPECT_EQ(info.releaseDate, "2020-05-06");
    EXPECT_EQ(info.albumArtist, "Band");
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.bitDepth, 16);
    EXPECT_EQ(info.bitrate, 1411);
    EXPECT_EQ(info.fileSize, int64_t(fs::file_size(f)));
    auto art = TrackReaders::readArtwork(f);
    ASSERT_TRUE(art);
    EXPECT_EQ(*art, png);

    const fs::path none = dir / "none.wav";
    EXPECT_EQ(TrackReaders::readTags(none), TrackReaders::Tags{});
    const TrackFileInfo nothing = TrackReaders::readFileInfo(none);
    EXPECT_FALSE(nothing.fileSize);
    EXPECT_EQ(nothing.dateCreated, "");
    EXPECT_FALSE(TrackReaders::readAll(none).readable);
}

// A FIFO at a track's path once blocked a load-pool thread for ever (and quitting with it); a
// folder and a device read as readable. None of them is a track file.
TEST(TrackReadersFiles, OnlyRegularFilesAreReadable) {
    test::TempDir dir;
    const fs::path fifo = dir / "pipe.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto pending = std::async(std::launch::async, [&] { return TrackReaders::readAll(fifo).readable; });
    if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "reading a FIFO blocked";
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets the reader go
        if (fd >= 0) ::close(fd);
        pending.wait();
    } else {
        EXPECT_FALSE(pending.get());
    }
    fs::create_directories(dir / "folder.mp3");
    EXPECT_FALSE(TrackReaders::readAll(dir / "folder.mp3").readable);
    EXPECT_FALSE(TrackReaders::readAll("/dev/zero").readable);
    std::ofstream(dir / "plain.mp3") << "not audio";
    EXPECT_TRUE(TrackReaders::readAll(dir / "plain.mp3").readable);  // present, without tags
}

// ---------------------------------------------------------------------------------------------
// Background tag reading

class TagReading : public ::testing::Test {
protected:
    AppModel& start() {
        h.start();
        h.drain();
        return *h.model;
    }
    test::Harness h;
};

TEST_F(TagReading, FourHundredFiftyFilesMergeInThreeBatches) {
    int reads = 0;
    h.readTrack = [&reads](const fs::path& f) {
        ++reads;
        TrackReaders::All a;
        a.readable = true;
        a.tags.title = f.stem().string();
        return a;
    };
    auto& m = start();
    std::vector<LibraryTrack> list;
    std::vector<fs::path> urls;
    for (int i = 0; i < 450; ++i) {
        LibraryTrack t;
        t.url = "/m/" + std::to_string(i) + ".mp3";
        urls.push_back(t.url);
        list.push_back(t);
    }
    m.setTracks(list);
    std::vector<int> readsAtMerge;
    QObject::connect(&m, &AppModel::tracksChanged, [&] { readsAtMerge.push_back(reads); });
    const int64_t categoriesBefore = m.library().categoryRefreshes();
    m.readTags({}, false);
    m.readTags(urls, false);
    h.drain();
    EXPECT_EQ(readsAtMerge, (std::vector<int>{200, 400, 450}));
    EXPECT_EQ(m.library().categoryRefreshes(), categoriesBefore + 1);
    EXPECT_EQ(m.tracks()[449].tagTitle, "449");
}

TEST_F(TagReading, MergeKeepsEditsGroupingProtectedTracksAndUnreadableFiles) {
    auto& m = start();
    const fs::path edited = h.musicFolder() / "edited.wav", offline = "/nowhere/offline.wav",
                   outside = h.musicFolder() / "outside.wav";
    test::writeTaggedWav(edited, {{"TIT2", "File Title"}, {"TCON", "Techno"}});
    test::writeTaggedWav(outside, {{"TIT2", "File"}, {"TPE2", "New Band"}});
    m.library().edit({edited}, [](TrackEdit& e) { e.title = "Mine"; });
    LibraryTrack a, b, c;
    a.url = edited;
    a.info.grouping = "kept";
    b.url = offline;
    b.tagTitle = "Offline Title";
    b.trackNumber = 4;
    c.url = outside;
    c.cratelineID = "55";
    c.tagTitle = "XML Title";
    c.info.mixName = "XML Mix";
    m.setTracks({a, b, c});
    m.readTags({edited, offline, outside}, false);
    h.drain();
    const auto& t = m.tracks();
    EXPECT_EQ(t[0].tagTitle, "Mine");
    EXPECT_EQ(t[0].genre, "Techno");
    EXPECT_EQ(t[0].info.grouping, "kept");
    EXPECT_EQ(t[1].tagTitle, "Offline Title");  // an unreadable file keeps its values
    EXPECT_EQ(t[1].trackNumber, 4);
    EXPECT_EQ(t[2].tagTitle, "XML Title");
    EXPECT_EQ(t[2].info.mixName, "XML Mix");
    EXPECT_EQ(t[2].info.albumArtist, "New Band");
    m.readTags({outside}, true);
    h.drain();
    EXPECT_EQ(m.tracks()[2].tagTitle, "File");
}

TEST_F(TagReading, AnOlderReadingNeverMergesOverANewerOne) {
    int reads = 0;
    h.readTrack = [&reads](const fs::path&) {
        TrackReaders::All a;
        a.readable = true;
        a.tags.title = "reading " + std::to_string(++reads);
        return a;
    };
    auto& m = start();
    LibraryTrack t;
    t.url = "/m/a.mp3";
    m.setTracks({t});
    m.readTags({t.url}, false);
    m.readTags({t.url}, false);
    h.loads.runNewest();  // the later request reads and merges first
    h.events();
    h.loads.runOne();
    h.events();
    EXPECT_EQ(m.tracks()[0].tagTitle, "reading 1");
    EXPECT_EQ(reads, 2);
}

TEST_F(TagReading, EndToEndImportMergeAnalyseEditSaveRestart) {
    auto& m = start();
    h.clock.advance(1);
    fs::create_directories(h.home.path() / "Drop");
    const fs::path one = h.home.path() / "Drop" / "One.wav", two = h.home.path() / "Drop" / "Two.wav";
    test::writeTaggedWav(one, {{"TIT2", "First"}, {"TPE1", "Artist A"}, {"TRCK", "1/2"}}, 1.0);
    test::writeTaggedWav(two, {{"TIT2", "Second"}, {"TPE1", "Artist B"}, {"TRCK", "2/2"}}, 1.0);
    m.library().importIntoCollection({h.home.path() / "Drop"});
    h.drain();
    ASSERT_TRUE(m.notice());
    EXPECT_EQ(m.notice()->toStdString(), L("library.import.done", {int64_t(2)}));
    h.drain();
    auto find = [&](const fs::path& f) -> const LibraryTrack* {
        for (const auto& t : m.tracks())
            if (t.url == f) return &t;
        return nullptr;
    };
    ASSERT_TRUE(find(one));
    EXPECT_EQ(find(one)->tagTitle, "First");
    EXPECT_EQ(find(two)->trackNumber, 2);
    EXPECT_TRUE(find(one)->analysis);  // analysed (the harness's decoder stands in for files)

    m.library().edit({one}, [](TrackEdit& e) { e.rating = 5; });
    m.library().inlineEdit(two, LibraryColumn::artist, "Edited B");
    EXPECT_EQ(find(two)->artist, "Edited B");
    h.clock.advance(0.4);
    h.drain();
    const LibraryStore saved = m.library().store();
    h.restart();
    h.drain();
    EXPECT_EQ(h.model->library().store(), saved);
    EXPECT_FALSE(h.model->library().readOnly());
}

}  // namespace
}  // namespace library_tags_test
}  // namespace sorvane
