#include "model/features/effects_parity.h"

namespace sorvane {

EffectsParityModel::EffectsParityModel(QObject* parent) : QObject(parent), presets_(PadFxPreset::defaults()) {}

std::optional<PadFxPreset> EffectsParityModel::padFxPreset(int slot) const {
    if (slot < 0 || size_t(slot) >= presets_.size()) return std::nullopt;
    return presets_[size_t(slot)];
}

void EffectsParityModel::setPadFxEditing(bool on) {
    if (on == padFxEditing_) return;
    padFxEditing_ = on;
    emit changed();
}

}  // namespace sorvane
