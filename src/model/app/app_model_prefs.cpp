// What the settings window's store reaches in the model: the decks' metronome level and the
// automix an outside mixer stops.
#include "audio/deck/deck_settings.h"
#include "audio/engine/engine_command.h"
#include "model/app/app_model.h"

namespace sorvane {

void AppModel::metronomeLevelChanged(int level) {
    if (level < 1 || level > 3) return;
    const auto& decks = gridEdit_.decks();
    for (size_t i = 0; i < decks.size(); ++i) {
        if (decks[i].metronome <= 0 || decks[i].metronome == level) continue;
        gridEdit_.setMetronome(int(i), level);
        engine_->send(EngineCommand::metronomeLevel(int(i) + 1, level));
    }
}

void AppModel::restoreMasterTempo() {
    const std::vector<bool> kept = MasterTempoKeep::launch(defaults_);
    for (int deck = 1; deck <= int(decks().size()) && deck <= int(kept.size()); ++deck)
        if (engine_->snapshot(deck).keyLock != kept[size_t(deck - 1)])
            engine_->send(EngineCommand::deckBool(CommandKind::keyLock, deck, kept[size_t(deck - 1)]));
}

void AppModel::stopAutomixForExternalMixer() {
    if (vovi7_.automixRunning()) vovi7_.automix->setRunning(false);
}

}  // namespace sorvane
