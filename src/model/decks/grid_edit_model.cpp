#include "model/decks/grid_edit_model.h"

#include "platform/defaults.h"

namespace sorvane {

GridEditModel::GridEditModel(Defaults& defaults, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      autoGainEnabled_(defaults.boolValue(autoGainKey).value_or(true)),
      cueSettings_(IntelligentCueSettings::load(defaults)),
      showPhraseOnWaveform_(defaults.boolValue(showPhraseKey).value_or(false)),
      showVocalOnWaveform_(defaults.boolValue(showVocalKey).value_or(false)) {}

const GridEditModel::Deck* GridEditModel::deck(int deck) const {
    if (deck < 1 || deck > int(decks_.size())) return nullptr;
    return &decks_[size_t(deck - 1)];
}

void GridEditModel::setDeck(int index, const Deck& deck) {
    if (index < 0 || index >= int(decks_.size())) return;
    if (decks_[size_t(index)] == deck) return;
    decks_[size_t(index)] = deck;
    emit changed();
}

void GridEditModel::setShown(int index, bool shown) {
    if (index < 0 || index >= int(decks_.size())) return;
    Deck d = decks_[size_t(index)];
    d.shown = shown;
    setDeck(index, d);
}

void GridEditModel::setAutoGainEnabled(bool on) {
    defaults_.set(autoGainKey, DefaultsValue(on));
    if (on == autoGainEnabled_) return;
    autoGainEnabled_ = on;
    emit changed();
}

void GridEditModel::setCueSettings(const IntelligentCueSettings& settings) {
    cueSettings_ = settings;
    settings.save(defaults_);
    emit changed();
}

void GridEditModel::setShowPhraseOnWaveform(bool on) {
    defaults_.set(showPhraseKey, DefaultsValue(on));
    if (on == showPhraseOnWaveform_) return;
    showPhraseOnWaveform_ = on;
    emit changed();
}

void GridEditModel::setShowVocalOnWaveform(bool on) {
    defaults_.set(showVocalKey, DefaultsValue(on));
    if (on == showVocalOnWaveform_) return;
    showVocalOnWaveform_ = on;
    emit changed();
    if (onShowVocalChange) onShowVocalChange();
}

}  // namespace sorvane
