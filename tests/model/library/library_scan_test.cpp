// The library folder scan: which files become tracks and in which order, the selection, the
// follow-up tag reading, a folder that cannot be read, and choosing another folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "model/app/ui_text.h"
#include "model/model_harness.h"

namespace library_scan_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;
namespace fs = std::filesystem;

// The scan reads no audio: a few bytes serve as a file.
void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// A sound card, so the start says nothing about audio.
void withOutput(Harness& h) {
    AudioDeviceDescription d;
    d.key = d.name = "Built-in";
    d.outputChannels = 2;
    d.nominalRate = 48000;
    d.rateRanges = {{48000, 48000}};
    d.periodRange = std::make_pair(64, 2048);
    h.backend.addDevice(d);
}

std::vector<std::string> names(const AppModel& m) {
    std::vector<std::string> out;
    for (const auto& t : m.tracks()) out.push_back(t.url.filename().string());
    return out;
}

TEST(LibraryScan, TakesVisibleAudioFilesInTheFinderOrderOfTheirNames) {
    Harness h;
    const fs::path music = h.musicFolder();
    touch(music / "B" / "Track 10.wav");
    touch(music / "A" / "z" / "Track 2.wav");
    touch(music / "loud.MP3");
    touch(music / "notes.txt");
    touch(music / ".hidden" / "inside.wav");
    touch(music / ".dot.wav");
    ASSERT_EQ(::mkfifo((music / "pipe.wav").c_str(), 0600), 0);
    int tagReads = 0;
    h.readTrack = [&](const fs::path&) {
        ++tagReads;
        return TrackReaders::All{};
    };
    AppModel& m = h.start();
    EXPECT_TRUE(m.scanning());
    h.drain();
    EXPECT_FALSE(m.scanning());
    EXPECT_EQ(names(m), (std::vector<std::string>{"loud.MP3", "Track 2.wav", "Track 10.wav"}));
    EXPECT_EQ(m.selection(), music / "loud.MP3");
    EXPECT_EQ(tagReads, 3);
}

TEST(LibraryScan, AnEmptyFolderListsNothingAndReadsNoTags) {
    Harness h;
    int tagReads = 0;
    h.readTrack = [&](const fs::path&) {
        ++tagReads;
        return TrackReaders::All{};
    };
    AppModel& m = h.start();
    h.drain();
    EXPECT_TRUE(m.tracks().empty());
    EXPECT_FALSE(m.selection());
    EXPECT_EQ(tagReads, 0);
    EXPECT_EQ(m.analyzingCount(), 0);
}

TEST(LibraryScan, AFolderThatIsGoneLeavesTheCollectionOfTheLibraryFile) {
    Harness h;
    touch(h.musicFolder() / "a.wav");
    AppModel& m = h.start();
    h.drain();
    ASSERT_EQ(m.tracks().size(), 1u);
    m.setSelection(h.musicFolder() / "a.wav");
    fs::remove_all(h.musicFolder());
    m.scanLibrary();
    h.drain();
    EXPECT_FALSE(m.scanning());
    // a.wav was found by the folder, not imported: it leaves with the folder; nothing else happens.
    EXPECT_TRUE(m.tracks().empty());
    EXPECT_EQ(m.selection(), h.musicFolder() / "a.wav");  // left as it was
}

// A first start without ~/Music, tracks imported from elsewhere, a restart: the collection comes
// from the library file whatever the scan folder does, with its tags read, and the first-start
// notice says what is true (no folder, where it should be, how to add music) as news.
TEST(LibraryScan, WithoutTheMusicFolderTheCollectionComesFromTheLibraryFileAfterARestart) {
    Harness h;
    withOutput(h);
    fs::remove_all(h.musicFolder());
    const fs::path elsewhere = h.home.path() / "Downloads";
    touch(elsewhere / "one.wav");
    touch(elsewhere / "two.wav");
    h.readTrack = [](const fs::path& file) {
        TrackReaders::All all;
        all.readable = true;
        all.tags.title = "Title of " + file.stem().string();
        return all;
    };
    AppModel& first = h.start();
    h.drain();
    EXPECT_TRUE(first.tracks().empty());
    ASSERT_TRUE(first.notice());
    EXPECT_EQ(*first.notice(), ui("library.folderMissing", {h.musicFolder().string()}));
    EXPECT_EQ(first.noticeTone(), AppModel::NoticeTone::info);

    first.library().importIntoCollection({elsewhere});
    h.drain();
    ASSERT_EQ(first.tracks().size(), 2u);
    EXPECT_EQ(first.noticeTone(), AppModel::NoticeTone::info);  // "2 tracks added" is news

    h.restart();
    AppModel& m = *h.model;
    h.drain();
    ASSERT_EQ(m.tracks().size(), 2u);
    EXPECT_EQ(m.tracks()[0].title(), "Title of one");
    EXPECT_EQ(m.tracks()[1].title(), "Title of two");
    EXPECT_FALSE(m.notice());  // there is music: a missing folder is nothing to report
}

TEST(LibraryScan, AnUnreadableFolderSaysWhyWithItsPathAndKeepsTheStoredCollection) {
    Harness h;
    withOutput(h);
    const fs::path elsewhere = h.home.path() / "Elsewhere";
    touch(elsewhere / "kept.wav");
    AppModel& first = h.start();
    h.drain();
    first.library().importIntoCollection({elsewhere});
    h.drain();
    ASSERT_EQ(first.tracks().size(), 1u);
    // A file where the folder should be: it cannot be listed (root could list a locked folder).
    fs::remove_all(h.musicFolder());
    touch(h.musicFolder());
    h.restart();
    h.drain();
    AppModel& m = *h.model;
    ASSERT_EQ(m.tracks().size(), 1u);
    EXPECT_EQ(m.tracks()[0].url, elsewhere / "kept.wav");
    ASSERT_TRUE(m.notice());
    EXPECT_EQ(*m.notice(), ui("library.noAccess", {h.musicFolder().string(), std::string("not a folder")}));
    EXPECT_EQ(m.noticeTone(), AppModel::NoticeTone::warning);
}

TEST(LibraryScan, ChoosingAFolderRemembersItAndRescans) {
    Harness h;
    touch(h.musicFolder() / "old.wav");
    const fs::path other = h.home.path() / "Other";
    touch(other / "new.wav");
    AppModel& m = h.start();
    h.drain();
    // Cancelled: nothing changes and nothing is scanned.
    m.chooseFolder();
    EXPECT_FALSE(m.scanning());
    ASSERT_EQ(h.prompter.panels().size(), 1u);
    EXPECT_EQ(h.prompter.panels()[0].mode, FilePanel::Mode::OpenFolder);
    EXPECT_EQ(h.prompter.panels()[0].directory, h.musicFolder().string());
    EXPECT_EQ(h.prompter.panels()[0].prompt, ui("library.chooseFolder.confirm").toStdString());
    EXPECT_EQ(m.libraryFolder(), h.musicFolder());
    h.prompter.answerFiles({other.string()});
    m.chooseFolder();
    h.drain();
    EXPECT_EQ(m.libraryFolder(), other);
    EXPECT_EQ(h.defaults().stringValue("libraryFolder"), other.string());
    EXPECT_EQ(names(m), (std::vector<std::string>{"new.wav"}));
}

}  // namespace
}  // namespace library_scan_test
