// Controller commands for the features beside the decks: timecode modes and stem part doubles.
#include <set>

#include "model/app/app_model.h"
#include "control/keyboard/keyboard_shortcut_table.h"
#include "lighting/lighting_keyboard.h"
#include "model/app/app17_model.h"
#include "model/app/ui_text.h"

namespace sorvane {

void AppModel::featureCommand(const ControlRouter::AppAction& a) {
    const int deck = *a.deck;
    if (a.name == "DvsAbsRelInt") {
        // ABS → REL → INT → ABS; THR and a deck without a mode start again at ABS.
        DVSMode next = DVSMode::absolute;
        if (deck >= 1 && deck <= DVSModel::deckCount) {
            const DVSMode now = dvs_.modes()[size_t(deck - 1)];
            if (now == DVSMode::absolute) next = DVSMode::relative;
            else if (now == DVSMode::relative) next = DVSMode::internalMode;
        }
        dvs_.setMode(deck, next);
    } else if (auto mode = ControlRouter::dvsModeCommand(a.name)) {
        if (dvs_.enabled()) dvs_.setMode(deck, *mode);
    } else if (a.name == "DvsToggleInternal") {
        dvs_.toggleInternal(deck);
    } else {
        app17_->perform(a.name, a.deck, a.down, a.floatValue);
        return;
    }
    emit changed();
}

void AppModel::partInstantDoubles(StemPart, int deck) {
    if (!stemsEnabled_ || !validDeck(deck)) return;
    // Left and right pairs are the stem settings' default.
    const std::vector<int> shown = layout().shownDecks();
    const auto source =
        StemDesk::partInstantDoublesSource(deck, true, std::set<int>(shown.begin(), shown.end()), kDeckCount);
    if (!source || !validDeck(*source) || !decks()[size_t(*source - 1)].track) return;
    // The double itself; the part's own routing waits for the engine's stem controls.
    instantDoubles(deck, *source);
}

bool AppModel::keyboardLighting21BG(const std::string& function, bool down) {
    const auto command = KeyboardShortcutTable::r21bgCommand(function);
    if (!command) return false;
    // Lighting keys act on the key going down, and only while performing.
    if (!down || modeState_->mode() != AppMode::performance) return true;
    LightingSettings settings = lighting_->lightingSettings();
    if (!LightingKeyboard::perform(*command, settings) || settings == lighting_->lightingSettings()) return true;
    lighting_->setLightingSettings(settings);
    lighting_->saveSetup();
    return true;
}

}  // namespace sorvane
