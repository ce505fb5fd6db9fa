// What the settings window's store reaches in the model: the master tempo kept from the last run
// and the automix an outside mixer stops.
#include "audio/deck/deck_settings.h"
#include "audio/engine/engine_command.h"
#include "model/app/app_model.h"

namespace sorvane {

void AppModel::restoreMasterTempo() {
    const std::vector<bool> kept = MasterTempoKeep::launch(defaults_);
    for (int deck = 1; deck <= int(decks().size()) && deck <= int(kept.size()); ++deck)
        if (engine_->snapshot(deck).keyLock != kept[size_t(deck - 1)])
            engine_->send(EngineCommand::deckBool(CommandKind::keyLock, deck, kept[size_t(deck - 1)]));
}

void AppModel::stopAutomixForExternalMixer() {
    if (vovi7_.automixRunning()) vovi7_.toggleAutomix();
}

}  // namespace sorvane
