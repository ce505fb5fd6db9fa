// The library controller's backups and restores: the questions and panels, what goes into an
// archive, the background work and how a restored library is taken up.
#include <QMetaObject>

#include <cmath>

#include "analysis/analysis_cache.h"
#include "analysis/cue_store.h"
#include "analysis/track_edits_store.h"
#include "library/store/history.h"
#include "library/backup/library_backup.h"
#include "library/store/library_store_file.h"
#include "model/app/app_model.h"
#include "model/library/library_controller.h"
#include "model/app/prompter.h"
#include "platform/strings.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

constexpr double backupUnixTo2001 = 978307200.0;

}  // namespace

fs::path LibraryController::analysisDirectory() const {
    return seams_.analysisDirectory.empty() ? AnalysisCache::defaultDirectory() : seams_.analysisDirectory;
}

fs::path LibraryController::cueDirectory() const {
    return seams_.cueDirectory.empty() ? CueStore::defaultDirectory() : seams_.cueDirectory;
}

fs::path LibraryController::editsDirectory() const {
    return seams_.editsDirectory.empty() ? TrackEditStore::defaultDirectory() : seams_.editsDirectory;
}

bool LibraryController::refusedWhileRestoring() {
    if (!restoring_) return false;
    notice(L("restore.busy"));
    return true;
}

void LibraryController::writeNow() {
    if (readOnly_) return;
    std::lock_guard<std::mutex> g(saveShared_->lock);
    const uint64_t generation = ++saveGeneration_;  // a waiting save stands down
    if (LibraryStoreFile::save(*store_, directory_, false)) {
        saveShared_->written = generation;
        pending_ = false;
        savedThisRun_ = true;
    }
}

void LibraryController::backup(const std::vector<LibraryTrack>& tracks) {
    if (refusedWhileRestoring()) return;
    std::vector<fs::path> files;
    files.reserve(tracks.size());
    for (const auto& t : tracks) files.push_back(t.url);
    alert(L("backup.music.question"), "", {L("common.yes"), L("common.no")}, [this, files](bool withMusic) {
        FilePanel p;
        p.mode = FilePanel::Mode::Save;
        p.extensions = {"zip"};
        p.suggestedName = "Sorvane Backup " + History::dayString(nowSince2001(), TimeZone::current()) + ".zip";
        prompter().choose(p, [this, files, withMusic](std::vector<std::string> chosen) {
            if (chosen.empty() || chosen.front().empty() || refusedWhileRestoring()) return;
            const fs::path target(chosen.front());
            writeNow();  // the archive holds the latest edits; a failure here is the save's to report
            LibraryBackup::DataFolders data;
            data.folders = {{"Library", directory_}, {"Cues", cueDirectory()}, {"Analysis", analysisDirectory()}};
            const std::vector<fs::path> music = withMusic ? files : std::vector<fs::path>{};
            news(L("backup.running"));
            QPointer<LibraryController> self(this);
            seams_.worker->post([self, target, data, music, now = nowSince2001()] {
                auto r = LibraryBackup::create(target, data, music, now);
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, ok = bool(r), files = r ? r->musicFiles : 0,
                     error = r ? std::string() : r.error().description()] {
                        if (!self) return;
                        if (ok) self->news(L("backup.done", {files}));
                        else self->notice(L("backup.failed", {error}));
                    },
                    Qt::QueuedConnection);
            });
        });
    });
}

void LibraryController::restore() {
    if (refusedWhileRestoring()) return;
    alert(L("restore.confirm"), L("restore.detail"), {L("common.ok"), L("common.cancel")}, [this](bool ok) {
        if (!ok) return;
        FilePanel p;
        p.mode = FilePanel::Mode::OpenFiles;
        p.extensions = {"zip"};
        prompter().choose(p, [this](std::vector<std::string> chosen) {
            if (chosen.empty() || chosen.front().empty() || refusedWhileRestoring()) return;
            const fs::path archive(chosen.front());
            // Music goes back only into folders the user has seen and confirmed.
            auto folders = LibraryBackup::musicFolders(archive);
            if (!folders) {
                notice(L("restore.failed", {folders.error().description()}));
                return;
            }
            if (folders->empty()) {
                startRestore(archive, {});
                return;
            }
            std::string list;
            for (const auto& f : *folders) list += (list.empty() ? "" : "\n") + f.string();
            alert(L("restore.music.question", {int64_t(folders->size())}), list,
                  {L("restore.music.put"), L("restore.music.skip")},
                  [this, archive, folders = *folders](bool put) {
                      if (refusedWhileRestoring()) return;
                      startRestore(archive, put ? folders : std::vector<fs::path>{});
                  });
        });
    });
}

void LibraryController::startRestore(const fs::path& archive, const std::vector<fs::path>& musicFolders) {
    // From here until the restored library is loaded nothing of the old store is written:
    // the waiting save stands down and edits are refused.
    restoring_ = true;
    pending_ = false;
    const uint64_t generation = ++saveGeneration_;
    LibraryBackup::DataFolders data;
    data.folders = {{"Library", directory_}, {"Cues", cueDirectory()}, {"Analysis", analysisDirectory()}};
    const double now = nowSince2001();
    const double unix = now + backupUnixTo2001;
    const int64_t seconds = std::isfinite(unix) && std::fabs(unix) < 9e15 ? int64_t(std::floor(unix)) : 0;
    const fs::path keepOld = directory_.parent_path() / ("Before restore " + History::dayString(now, TimeZone::current()) +
                                                         " " + std::to_string(seconds));
    news(L("restore.running"));
    QPointer<LibraryController> self(this);
    seams_.worker->post([self, shared = saveShared_, generation, archive, data, keepOld, musicFolders] {
        Result<LibraryBackup::Summary, LibraryBackup::Failure> r = LibraryBackup::Summary{};
        {
            // A save of the old store still in flight ends first and none lands afterwards.
            std::lock_guard<std::mutex> g(shared->lock);
            shared->written = std::max(shared->written, generation);
            r = LibraryBackup::restore(archive, data, keepOld, musicFolders);
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, ok = bool(r), music = r ? r->musicFiles : 0, error = r ? std::string() : r.error().description(),
             keepOld] {
                if (!self) return;
                self->restored(ok, music, error, keepOld);
            },
            Qt::QueuedConnection);
    });
}

void LibraryController::restored(bool ok, int64_t musicFiles, const std::string& error, const fs::path& keepOld) {
    restoring_ = false;
    if (!ok) {
        notice(L("restore.failed", {error}));
        return;
    }
    auto [store, outcome] = LibraryStoreFile::load(directory_);
    replaceStore(std::move(store));
    readOnly_ = outcome.kind == LibraryStoreFile::Outcome::Kind::unreadable;
    ++storeRevision_;
    index_ = store_->pathIndex();
    emit storeChanged();
    refreshMissing();
    libraryChanged({});
    news(L("restore.done", {musicFiles, keepOld.filename().string()}));
}

}  // namespace sorvane
