// Backups and restores from the library controller: the questions, the archive, how a restored
// library is taken up, and that nothing of the old store lands over it.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>

#include "library/backup/library_backup.h"
#include "library/store/library_store_file.h"
#include "model/library/library_controller.h"
#include "model/app/prompter.h"
#include "model/model_harness.h"
#include "platform/defaults.h"
#include "platform/strings.h"

namespace sorvane {
namespace library_backup_control_test {
namespace {

namespace fs = std::filesystem;

double nowValue = 0;
double fixedNow() { return nowValue; }

class BackupControl : public ::testing::Test {
protected:
    BackupControl() {
        nowValue = 819028800.0;  // 2026-12-15 12:00 UTC
        paths::setHomeForTesting(home.path());
        open();
    }
    ~BackupControl() override {
        controller.reset();
        paths::setHomeForTesting({});
    }
    void open() {
        LibraryController::Seams s;
        s.clock = &clock;
        s.worker = &worker;
        s.defaults = defaults.get();
        s.cratelineSettings = home.path() / "absent.settings";
        s.cueDirectory = home.path() / "Data" / "Cues";
        s.editsDirectory = home.path() / "Data" / "Edits";
        s.analysisDirectory = home.path() / "Data" / "Analysis";
        s.now = fixedNow;
        controller = std::make_unique<LibraryController>(library(), s);
        QObject::connect(controller.get(), &LibraryController::noticed,
                         [this](QString t) { notices.push_back(t.toStdString()); });
        controller->setPrompter(&prompter);
    }
    fs::path library() const { return home.path() / "Data" / "Library"; }
    fs::path song() const { return home.path() / "Music" / "song.mp3"; }
    void drain() {
        for (int i = 0; i < 20; ++i) {
            while (worker.runOne()) {
            }
            QCoreApplication::sendPostedEvents();
            if (!worker.pending()) break;
        }
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& n : controller->store().playlists) out.push_back(n.name);
        return out;
    }
    fs::path makeBackup(bool music) {
        const fs::path archive = home.path() / (music ? "with.zip" : "without.zip");
        prompter.answerButton(music ? 0 : 1);
        prompter.answerFiles({archive.string()});
        LibraryTrack t;
        t.url = song();
        controller->backup({t});
        drain();
        return archive;
    }

    test::TempDir home;
    std::unique_ptr<Defaults> defaults = Defaults::inMemory();
    test::ManualClock clock;
    test::QueueExecutor worker;
    ScriptedPrompter prompter;
    std::unique_ptr<LibraryController> controller;
    std::vector<std::string> notices;
};

TEST_F(BackupControl, BackupAsksAboutMusicAndHoldsTheLatestEdits) {
    fs::create_directories(song().parent_path());
    std::ofstream(song()) << "audio";
    controller->newNode(PlaylistNode::Kind::playlist, std::nullopt, std::string("Edited"), std::nullopt);
    const fs::path archive = makeBackup(false);
    ASSERT_EQ(prompter.asked().at(0).title, L("backup.music.question"));
    EXPECT_EQ(prompter.panels().at(0).suggestedName, "Sorvane Backup 2026-12-15.zip");
    EXPECT_EQ(notices, (std::vector<std::string>{L("backup.running"), L("backup.done", {int64_t(0)})}));
    // The edit made just before is in the archive although its save was still waiting.
    const fs::path out = home.path() / "check";
    LibraryBackup::DataFolders data;
    data.folders = {{"Library", out / "Library"}};
    ASSERT_TRUE(LibraryBackup::restore(archive, data, out / "old", {}));
    EXPECT_EQ(LibraryStoreFile::load(out / "Library").first.playlists.at(0).name, "Edited");

    // Cancelling the panel after the question writes nothing and says nothing.
    notices.clear();
    prompter.answerButton(0);
    controller->backup({});
    drain();
    EXPECT_TRUE(notices.empty());
}

TEST_F(BackupControl, RestoreDropsThePendingSaveAndHoldsEditsUntilTheLibraryIsLoaded) {
    controller->newNode(PlaylistNode::Kind::playlist, std::nullopt, std::string("Before"), std::nullopt);
    const fs::path archive = makeBackup(false);
    controller->newNode(PlaylistNode::Kind::playlist, std::nullopt, std::string("After"), std::nullopt);
    ASSERT_TRUE(controller->savePending());
    notices.clear();

    prompter.answerButton(0);
    prompter.answerFiles({archive.string()});
    controller->restore();
    EXPECT_EQ(prompter.asked().back().title, L("restore.confirm"));
    ASSERT_TRUE(controller->restoring());
    EXPECT_FALSE(controller->mutate([](LibraryStore& s) { s.playlists.clear(); }));  // edits wait
    controller->flush();  // a quit now writes nothing of the old store
    clock.advance(5);     // nor does the waiting save
    drain();

    EXPECT_FALSE(controller->restoring());
    EXPECT_EQ(names(), (std::vector<std::string>{"Before"}));
    EXPECT_EQ(LibraryStoreFile::load(library()).first.playlists.size(), 1u);
    const std::string keep = "Before restore 2026-12-15 " + std::to_string(int64_t(nowValue + 978307200.0));
    EXPECT_TRUE(fs::is_directory(library().parent_path() / keep / "Library"));
    EXPECT_EQ(notices, (std::vector<std::string>{L("restore.running"), L("restore.busy"),
                                                 L("restore.done", {int64_t(0), keep})}));
    clock.advance(5);
    drain();
    EXPECT_EQ(LibraryStoreFile::load(library()).first.playlists.size(), 1u);
    // Edits go on afterwards.
    EXPECT_TRUE(controller->mutate([](LibraryStore& s) { s.playlists.clear(); }));
}

TEST_F(BackupControl, MusicGoesBackOnlyIntoFoldersTheUserConfirmed) {
    fs::create_directories(song().parent_path());
    std::ofstream(song()) << "audio";
    const fs::path archive = makeBackup(true);
    EXPECT_EQ(notices.back(), L("backup.done", {int64_t(1)}));
    fs::remove(song());

    auto restoreAnswering = [&](int musicButton) {
        prompter.answerButton(0);
        prompter.answerFiles({archive.string()});
        prompter.answerButton(musicButton);
        controller->restore();
        drain();
    };
    restoreAnswering(1);
    EXPECT_EQ(prompter.asked().back().message, song().parent_path().string());  // shown before anything is written
    EXPECT_FALSE(fs::exists(song()));
    nowValue += 10;  // the second restore keeps the data it replaces in a folder of its own
    restoreAnswering(0);
    EXPECT_TRUE(fs::exists(song()));
    const std::string keep = "Before restore 2026-12-15 " + std::to_string(int64_t(nowValue + 978307200.0));
    EXPECT_EQ(notices.back(), L("restore.done", {int64_t(1), keep}));
}

TEST_F(BackupControl, AnArchiveThatIsNoBackupChangesNothing) {
    controller->newNode(PlaylistNode::Kind::playlist, std::nullopt, std::string("Kept"), std::nullopt);
    const fs::path bogus = home.path() / "bogus.zip";
    std::ofstream(bogus) << "not a zip";
    prompter.answerButton(0);
    prompter.answerFiles({bogus.string()});
    controller->restore();
    drain();
    EXPECT_EQ(notices.back(), L("restore.failed", {LibraryBackup::musicFolders(bogus).error().description()}));
    EXPECT_FALSE(controller->restoring());
    EXPECT_EQ(names(), (std::vector<std::string>{"Kept"}));
}

}  // namespace
}  // namespace library_backup_control_test
}  // namespace sorvane
