// The library folder scan: every audio file under the library folder becomes a track of the
// list. The walk, the analysis-cache look-ups and the sort run on the load executor; the list is
// published before any tag is read, then the tags follow in the background.
#include <QMetaObject>
#include <QPointer>

#include "library/interchange/collection_import.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "platform/defaults.h"
#include "platform/file_dates.h"
#include "platform/log.h"
#include "platform/strings.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

constexpr double secondsFrom1970To2001 = 978307200.0;

bool hiddenName(const fs::path& p) {
    const std::string name = p.filename().string();
    return !name.empty() && name[0] == '.';
}

struct Walk {
    enum class Folder { readable, missing, unreadable };
    Folder folder = Folder::readable;
    std::string why;  // the system's reason when the folder cannot be read
    std::vector<LibraryTrack> tracks;
};

// Off the main thread: the folder's audio files, in Finder order of their names alone.
Walk walkFolder(const fs::path& folder, const fs::path& cacheDir, ModelClock* clock) {
    const double start = clock->now();
    log::notice("library", "scan start " + folder.string());
    Walk walk;
    std::error_code ec;
    fs::directory_iterator access(folder, ec);
    if (ec) {
        std::error_code sec;
        const bool missing = ec == std::errc::no_such_file_or_directory || !fs::exists(folder, sec);
        walk.folder = missing ? Walk::Folder::missing : Walk::Folder::unreadable;
        walk.why = ec == std::errc::not_a_directory ? std::string("not a folder") : ec.message();
        log::notice("library", "scan: " + folder.string() + (missing ? " does not exist" : " cannot be read: " + walk.why));
        return walk;
    }
    std::vector<fs::path> kept;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (!ec) {
        for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const fs::path& p = it->path();
            std::error_code sec;
            if (hiddenName(p)) {
                if (it->is_directory(sec)) it.disable_recursion_pending();
                continue;
            }
            if (!CollectionImport::isAudio(p)) continue;
            // Only regular files: a FIFO or device named like audio never reaches the decoder.
            if (!it->is_regular_file(sec)) continue;
            kept.push_back(p);
        }
    }
    log::notice("library", formatString("scan walked %d files in %.2f s", {int64_t(kept.size()), clock->now() - start}));
    const FinderOrder order;
    std::vector<std::pair<std::string, size_t>> keyed;
    keyed.reserve(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) keyed.emplace_back(order.key(kept[i].filename().string()), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const AnalysisCache cache(cacheDir);
    walk.tracks.reserve(kept.size());
    for (const auto& [key, i] : keyed) {
        LibraryTrack t;
        t.url = kept[i];
        t.analysis = cache.loadAnyVersion(t.url);
        if (const auto created = fileDates(t.url).created) t.added = *created - secondsFrom1970To2001;
        walk.tracks.push_back(std::move(t));
    }
    log::notice("library", formatString("scan read cache in %.2f s", {clock->now() - start}));
    return walk;
}

}  // namespace

void AppModel::scanLibrary() {
    const fs::path folder = libraryFolder_;
    scanning_ = true;
    emit changed();
    // A newer scan overtakes an older one still walking: only the latest publishes.
    const uint64_t generation = ++scanGeneration_;
    QPointer<AppModel> self(this);
    loadPool_->post([self, folder, generation, cacheDir = dirs_.cache, clock = clock_] {
        const double start = clock->now();
        auto walk = std::make_shared<Walk>(walkFolder(folder, cacheDir, clock));
        QMetaObject::invokeMethod(
            self.data(),
            [self, walk, generation, folder, start, clock] {
                if (!self || generation != self->scanGeneration_) return;
                self->scanning_ = false;
                // The collection is the library file's whatever the folder gives: a folder that
                // does not exist (a first start without ~/Music) or cannot be read adds no files,
                // and the stored tracks are still laid out and read.
                log::notice("library", formatString("scan on screen at %.2f s", {clock->now() - start}));
                self->setTracks(self->library_->apply(walk->tracks));  // and the decks' tags follow
                // An unreadable folder is a problem; a missing or empty one only needs saying while
                // there is no music at all, with the way to add some. The start's word on a missing
                // audio output stays beside it.
                const bool audioSaid = self->notice() && !self->startAudioNotice_.isEmpty() &&
                                       *self->notice() == self->startAudioNotice_;
                auto beside = [&](const QString& text) {
                    return audioSaid ? text + QStringLiteral(" ") + self->startAudioNotice_ : text;
                };
                if (walk->folder == Walk::Folder::unreadable) {
                    self->setNotice(beside(ui("library.noAccess", {folder.string(), walk->why})));
                } else if (self->tracks().empty() && (!self->notice() || audioSaid)) {
                    const char* key = walk->folder == Walk::Folder::missing ? "library.folderMissing" : "library.folderEmpty";
                    self->setNotice(beside(ui(key, {folder.string()})),
                                    audioSaid ? NoticeTone::warning : NoticeTone::info);
                }
                if (!self->selection_ && !walk->tracks.empty()) self->setSelection(walk->tracks.front().url);
                else if (!self->selection_ && !self->tracks().empty()) self->setSelection(self->tracks().front().url);
                self->mergeCrateline();  // the outside library's data survives a rescan
                emit self->changed();
                self->analyzeMissing();
                // Then the category values and the tags, unless a newer scan has begun.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, generation] {
                        if (!self || generation != self->scanGeneration_) return;
                        self->library_->refreshCategories(self->tracksSnapshot());
                        if (self->tracks().empty()) return;
                        std::vector<fs::path> urls;
                        urls.reserve(self->tracks().size());
                        for (const auto& t : self->tracks()) urls.push_back(t.url);
                        self->readTags(urls, false);
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    });
}

void AppModel::chooseFolder() {
    FilePanel panel;
    panel.mode = FilePanel::Mode::OpenFolder;
    panel.directory = libraryFolder_.string();
    panel.prompt = ui("library.chooseFolder.confirm").toStdString();
    QPointer<AppModel> self(this);
    prompter_->choose(panel, [self](std::vector<std::string> chosen) {
        if (!self || chosen.empty() || chosen.front().empty()) return;
        self->libraryFolder_ = fs::path(chosen.front());
        self->defaults_.set("libraryFolder", chosen.front());
        self->scanLibrary();
    });
}

}  // namespace sorvane
