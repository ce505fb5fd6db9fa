// The library controller's Apple Music side: the chosen library file read in the background,
// its tracks and playlists taken into the collection, and Get Info from Apple Music.
#include <QMetaObject>

#include <functional>
#include <set>
#include <unordered_map>

#include "library/interchange/get_info_apple_music.h"
#include "model/app/app_model.h"
#include "model/library/library_controller.h"
#include "model/app/prompter.h"
#include "platform/hashing.h"
#include "platform/strings.h"

namespace sorvane {

namespace fs = std::filesystem;

void LibraryController::loadAppleMusic() {
    if (!store_->appleMusicLibrary) return;
    const fs::path file(*store_->appleMusicLibrary);
    appleMusicStatus_ = L("applemusic.loading");
    emit appleMusicChanged();
    // Reads may overlap; only the newest one publishes.
    const uint64_t generation = ++appleGeneration_;
    QPointer<LibraryController> self(this);
    seams_.worker->post([self, file, generation] {
        auto read = AppleMusicLibrary::load(file);
        std::shared_ptr<const AppleMusicLibrary> library;
        if (read) library = std::make_shared<const AppleMusicLibrary>(std::move(read).value());
        QMetaObject::invokeMethod(
            self.data(),
            [self, library, file, generation] {
                if (!self || generation != self->appleGeneration_) return;
                if (!library) {
                    self->appleMusicStatus_.clear();
                    emit self->appleMusicChanged();
                    self->notice(L("applemusic.failed", {file.filename().string()}));
                    return;
                }
                int64_t lists = 0;
                for (const auto& p : library->playlists) lists += p.isFolder ? 0 : 1;
                self->appleMusic_ = library;
                self->appleMusicStatus_ = L("applemusic.loaded", {int64_t(library->tracks.size()), lists});
                emit self->appleMusicChanged();
            },
            Qt::QueuedConnection);
    });
}

void LibraryController::chooseAppleMusicLibrary() {
    FilePanel p;
    p.mode = FilePanel::Mode::OpenFiles;
    p.title = L("applemusic.hint");
    p.extensions = {"xml"};
    prompter().choose(p, [this](std::vector<std::string> chosen) {
        if (chosen.empty() || chosen.front().empty()) return;
        const std::string path = chosen.front();
        mutate([&](LibraryStore& s) { s.appleMusicLibrary = path; });
        loadAppleMusic();
    });
}

std::vector<fs::path> LibraryController::importAppleTracks(const std::vector<std::string>& ids) {
    if (!appleMusic_) return {};
    const auto library = appleMusic_;  // kept alive while its tracks are read
    std::vector<const AppleMusicLibrary::Track*> chosen;
    std::vector<fs::path> files;
    for (const auto& id : ids) {
        auto it = library->tracks.find(id);
        // Only existing regular audio files become tracks.
        if (it == library->tracks.end() || !it->second.url || !usableAudioFile(*it->second.url)) continue;
        chosen.push_back(&it->second);
        files.push_back(*it->second.url);
    }
    if (files.empty()) return {};
    const auto trackIDs = ensureIDs(files, true);
    const bool convert = AppleMusicGroupingSetting::load(defaults());
    mutate([&](LibraryStore& s) {
        for (size_t i = 0; i < trackIDs.size() && i < chosen.size(); ++i) {
            auto st = s.tracks.find(trackIDs[i]);
            if (st == s.tracks.end()) continue;
            const AppleMusicLibrary::Track& a = *chosen[i];
            TrackEdit& e = st->second.edit;
            if (auto label = AppleMusicGroupingSetting::importedLabel(a, convert)) e.label = *label;
            auto text = [](std::optional<std::string>& field, const std::string& value) {
                if (!value.empty()) field = value;
            };
            text(e.title, a.title);
            text(e.artist, a.artist);
            text(e.album, a.album);
            text(e.genre, a.genre);
            text(e.comment, a.comment);
            text(e.composer, a.composer);
            if (a.rating > 0) e.rating = a.rating;
            if (a.year) e.year = a.year;
            if (a.added) st->second.added = a.added;
        }
    });
    libraryChanged(files);
    return files;
}

void LibraryController::importApplePlaylist(const std::string& id) {
    if (!appleMusic_) return;
    const auto library = appleMusic_;
    const AppleMusicLibrary::Playlist* top = nullptr;
    for (const auto& p : library->playlists)
        if (p.id == id) {
            top = &p;
            break;
        }
    if (!top) return;
    std::vector<std::string> ids;
    std::set<std::string> visited;  // a parent loop in a file from elsewhere ends here
    std::function<void(const AppleMusicLibrary::Playlist&)> collect = [&](const AppleMusicLibrary::Playlist& p) {
        if (!visited.insert(p.id).second) return;
        if (!p.isFolder) {
            ids.insert(ids.end(), p.trackIDs.begin(), p.trackIDs.end());
            return;
        }
        for (const auto* c : library->children(p.id)) collect(*c);
    };
    collect(*top);
    const std::vector<fs::path> files = importAppleTracks(ids);
    const PlaylistNode node(top->name, PlaylistNode::Kind::playlist, {}, std::nullopt, makeUUID());
    if (!mutate([&](LibraryStore& s) { s.add(node, std::nullopt); })) return;
    if (!files.empty()) add(files, node.id);
}

void LibraryController::getInfoFromAppleMusic(const std::vector<fs::path>& files) {
    if (!appleMusic_) {
        notice(L("r21ao.getInfo.noLibrary"));
        return;
    }
    const bool convert = AppleMusicGroupingSetting::load(defaults());
    if (!model_) return;
    const auto library = appleMusic_;
    const std::vector<LibraryTrack> loaded = model_->tracks();  // a copy: edits below may republish the list
    std::unordered_map<std::string, size_t> byKey;
    for (size_t i = 0; i < loaded.size(); ++i) byKey.emplace(LibraryStore::pathKey(loaded[i].url), i);  // the first wins
    std::vector<fs::path> changed;
    for (const auto& url : files) {
        const std::string key = LibraryStore::pathKey(url);
        auto id = index_.find(key);
        if (id == index_.end()) continue;
        auto st = store_->tracks.find(id->second);
        if (st == store_->tracks.end() || !st->second.inCollection) continue;
        auto at = byKey.find(key);
        if (at == byKey.end()) continue;
        const AppleMusicLibrary::Track* apple = GetInfoFromAppleMusic::match(url, library->tracks);
        if (!apple) continue;
        const GetInfoFromAppleMusic::Fields current(record(loaded[at->second]));
        auto updated = GetInfoFromAppleMusic::updated(current, *apple, convert);
        if (!updated) continue;
        mutateTracks({id->second}, [&](StoredTrack& t) { GetInfoFromAppleMusic::apply(*updated, current, t.edit); });
        changed.push_back(url);
    }
    if (!changed.empty()) refreshEdited(changed);
}

}  // namespace sorvane
