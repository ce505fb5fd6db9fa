#pragma once
// The part of the effects state the pads reach: the thirty-two PAD FX slots' presets (shared by
// all decks) and the PAD FX edit mode, in which a click on a PAD FX pad edits its slot.
#include <QObject>

#include <array>
#include <optional>

#include "audio/fx/pad_fx.h"

namespace sorvane {

class EffectsParityModel : public QObject {
    Q_OBJECT
public:
    explicit EffectsParityModel(QObject* parent = nullptr);
    std::optional<PadFxPreset> padFxPreset(int slot) const;
    bool padFxEditing() const { return padFxEditing_; }
    void setPadFxEditing(bool on);

signals:
    void changed();

private:
    std::array<PadFxPreset, 32> presets_;
    bool padFxEditing_ = false;
};

}  // namespace sorvane
