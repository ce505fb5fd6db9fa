#include "model/browser/track_info_editor.h"

#include <algorithm>

#include "library/browse/track_record.h"

#include "library/browse/library_protection.h"
#include "library/store/library_store.h"
#include "model/app/app_model.h"
#include "model/browser/track_list_actions.h"
#include "model/library/library_controller.h"

namespace sorvane {

namespace fs = std::filesystem;

const std::array<const char*, TrackInfoEditorModel::fieldCount>& TrackInfoEditorModel::labelKeys() {
    static const std::array<const char*, fieldCount> keys{
        "library.col.title",   "library.col.artist", "library.col.album",    "library.col.genre", "library.col.comment",
        "library.col.label",   "library.col.composer", "library.col.remixer", "library.col.year"};
    return keys;
}

const std::string& TrackInfoEditorModel::field(const TrackInfoDraft& d, int index) {
    switch (index) {
        case 0: return d.title;
        case 1: return d.artist;
        case 2: return d.album;
        case 3: return d.genre;
        case 4: return d.comment;
        case 5: return d.label;
        case 6: return d.composer;
        case 7: return d.remixer;
        default: return d.year;
    }
}

std::string& TrackInfoEditorModel::field(TrackInfoDraft& d, int index) {
    return const_cast<std::string&>(field(static_cast<const TrackInfoDraft&>(d), index));
}

TrackInfoEditorModel::TrackInfoEditorModel(AppModel& model, QObject* parent) : QObject(parent), model_(&model) {}

std::optional<fs::path> TrackInfoEditorModel::shownURL() const {
    if (!model_) return std::nullopt;
    const auto& selected = model_->library().selectedURLs();
    if (selected.empty()) return std::nullopt;
    return selected.front();
}

std::optional<LibraryTrack> TrackInfoEditorModel::shownTrack() const {
    const auto url = shownURL();
    if (!url) return std::nullopt;
    // The model's index of places answers without a walk over the library.
    if (const auto places = model_->trackPlaces(*url); !places.empty()) return model_->tracks()[places.front()];
    return std::nullopt;
}

const StoredTrack* TrackInfoEditorModel::storedEntry() const {
    const auto url = shownURL();
    return url ? model_->library().stored(*url) : nullptr;
}

TrackInfoDraft TrackInfoEditorModel::original(const LibraryTrack& track, const fs::path& url) const {
    const StoredTrack* stored = model_ ? model_->library().stored(url) : nullptr;
    const std::string title = track.tagTitle ? *track.tagTitle : url.stem().string();
    return TrackInfoDraft::fromTrack(title, track.artist, track.album, track.genre,
                                     stored ? stored->edit : TrackEdit());
}

void TrackInfoEditorModel::setField(int index, std::string text) {
    if (index < 0 || index >= fieldCount) return;
    std::string& f = field(draft_, index);
    if (f == text) return;
    f = std::move(text);
    emit changed();
}

bool TrackInfoEditorModel::locked() const { return TrackListActions::protectionOn(); }

bool TrackInfoEditorModel::saveEnabled() const {
    if (locked()) return false;
    const auto url = shownURL();
    const auto track = shownTrack();
    if (!url || !track) return false;
    return !(draft_ == original(*track, *url));
}

int64_t TrackInfoEditorModel::rating() const {
    const StoredTrack* s = storedEntry();
    return s && s->edit.rating ? *s->edit.rating : 0;
}

std::optional<int64_t> TrackInfoEditorModel::color() const {
    const StoredTrack* s = storedEntry();
    return s ? s->edit.color : std::nullopt;
}

bool TrackInfoEditorModel::hasArtwork() const {
    const StoredTrack* s = storedEntry();
    return s && s->edit.artwork.has_value();
}

void TrackInfoEditorModel::sync() {
    const auto url = shownURL();
    const auto track = shownTrack();
    if (!url || !track) {
        lastOriginal_.reset();
        emit changed();
        return;
    }
    const TrackInfoDraft now = original(*track, *url);
    if (loadedFor_ == url && !(draft_ == TrackInfoDraft())) {
        // Same file: an untouched draft takes the library's new values, typed text stays.
        if (lastOriginal_ && !(*lastOriginal_ == now)) draft_ = draft_.following(*lastOriginal_, now);
    } else {
        draft_ = now;
        loadedFor_ = url;
        problem_.reset();
    }
    lastOriginal_ = now;
    emit changed();
}

void TrackInfoEditorModel::forget() {
    draft_ = TrackInfoDraft();
    loadedFor_.reset();
    problem_.reset();
    lastOriginal_.reset();
}

void TrackInfoEditorModel::saveFor(const fs::path& url, const LibraryTrack& track) {
    problem_ = model_->library().saveInfo(url, draft_, original(track, url));
    sync();
}

void TrackInfoEditorModel::save() {
    if (!model_ || locked()) return;
    const auto url = shownURL();
    const auto track = shownTrack();
    if (!url || !track) return;
    saveFor(*url, *track);
}

void TrackInfoEditorModel::returnKey() {
    if (!model_ || locked()) return;
    const auto url = shownURL();
    const auto track = shownTrack();
    // The draft belongs to the file it was loaded for: after a selection change it is never
    // written onto the newly selected file.
    if (!url || !track || loadedFor_ != url) return;
    saveFor(*url, *track);
}

bool TrackInfoEditorModel::refusedByLock() {
    if (!model_) return true;
    return model_->browser().refusal(locked() ? std::optional(LibraryProtection21BB::Refusal::editOrDelete)
                                              : std::nullopt);
}

void TrackInfoEditorModel::reloadTag() {
    const auto url = shownURL();
    if (!url || refusedByLock()) return;
    model_->library().reloadTags({*url});
    if (const auto track = shownTrack()) {
        draft_ = original(*track, *url);
        lastOriginal_ = draft_;
    }
    loadedFor_ = url;
    problem_.reset();
    emit changed();
}

void TrackInfoEditorModel::setRating(int64_t stars) {
    const auto url = shownURL();
    if (!url || refusedByLock()) return;
    const int64_t n = std::clamp<int64_t>(stars, 0, 5);
    model_->library().edit({*url}, [n](TrackEdit& e) { e.rating = n; });
    sync();
}

void TrackInfoEditorModel::setColor(std::optional<int64_t> color) {
    const auto url = shownURL();
    if (!url || refusedByLock()) return;
    if (color && !TrackColors::fromNumber(*color)) return;  // only the eight colours
    model_->library().edit({*url}, [color](TrackEdit& e) { e.color = color; });
    sync();
}

void TrackInfoEditorModel::chooseArtwork() {
    const auto url = shownURL();
    if (!url || refusedByLock()) return;
    QPointer<AppModel> m = model_;
    QPointer<TrackInfoEditorModel> self(this);
    model_->library().chooseArtworkFile([m, self, file = *url](std::optional<fs::path> chosen) {
        if (!m || !chosen) return;
        m->library().setTrackArtwork({file}, *chosen);
        if (self) self->sync();
    });
}

void TrackInfoEditorModel::deleteArtwork() {
    const auto url = shownURL();
    if (!url || refusedByLock()) return;
    model_->library().deleteTrackArtwork({*url});
    sync();
}

bool TrackInfoEditorModel::dropArtwork(const std::vector<fs::path>& files) {
    const auto url = shownURL();
    if (!url || files.empty() || locked()) return false;
    model_->library().setTrackArtwork({*url}, files.front());
    sync();
    return true;
}

}  // namespace sorvane
