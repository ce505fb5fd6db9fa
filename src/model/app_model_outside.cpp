// What the outside DJ software stores about the user's tracks, on the decks: the library's own
// key texts as database keys, and its vocal levels while a vocal display is on.
#include <QMetaObject>
#include <QPointer>

#include "model/app_model.h"

namespace sorvane {

void AppModel::displayChoicesChanged() {
    // Every view redraws with the new choices.
    emit changed();
    setDecks(decks());
    applyDatabaseKeys();
    loadCratelineVocalForDecks();
}

void AppModel::applyDatabaseKeys() {
    const bool fromDatabase = displayChoices_.keyFromDatabase();
    if (appliedKeyFromDatabase_ == fromDatabase) return;
    appliedKeyFromDatabase_ = fromDatabase;
    const KeyDisplay display = displayChoices_.keyDisplay();
    std::vector<LibraryTrack> list = tracks_;
    bool any = false;
    for (auto& t : list) {
        auto key = display.databaseKey(t.cratelineKeyText);
        if (key == t.databaseKey) continue;
        t.databaseKey = std::move(key);
        any = true;
    }
    if (any) setTracks(std::move(list));  // also syncs the decks' tags
    for (int d = 1; d <= kDeckCount; ++d) applyDeckKey(d, false);
    relatedChanged();
}

void AppModel::loadCratelineVocalForDecks() {
    if (!displayChoices_.showVocalEnlarged() && !gridEdit_.showVocalOnWaveform() && !displayChoices_.analyseVocal())
        return;
    for (int d = 1; d <= kDeckCount; ++d) {
        const size_t i = size_t(d - 1);
        const auto& track = decks()[i].track;
        if (!track) continue;
        const std::filesystem::path url = track->url;
        if (cratelineVocalRead_[i] == url) continue;  // asked already, found or not
        const double duration = engine_->snapshot(d).duration;
        if (!(duration > 0)) continue;  // audio not loaded yet: a later call asks
        cratelineVocalRead_[i] = url;
        if (!seams_.cratelineVocal) continue;
        QPointer<AppModel> self(this);
        loadPool_->post([self, read = seams_.cratelineVocal, url, duration, d] {
            auto levels = read(url, duration);
            if (!levels) return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, levels = std::move(*levels), url, d]() mutable {
                    if (!self) return;
                    const size_t i = size_t(d - 1);
                    // A late read never covers a newer track.
                    const auto& shown = self->decks()[i].track;
                    if (!shown || shown->url != url || self->cratelineVocalRead_[i] != url) return;
                    self->changeDeck(d, [&](DeckDisplay& r) { r.vocal = std::move(levels); });
                },
                Qt::QueuedConnection);
        });
    }
}

}  // namespace sorvane
