#pragma once
// The application side of the effects: mirrors of the engine's colour and merge effect states
// (read back at the refresh tick), the choices the engine does not keep (the single-mode colour
// buttons, the locked merge preset slots, the PAD FX preset bank) and their persistence in the
// user defaults ("effectsParity" and "padFxPresets"). Every change goes to the engine as a
// command; what the engine made of it shows at the next tick.
#include <QObject>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/fx/color_routing.h"
#include "audio/fx/fx_catalogue.h"
#include "audio/fx/merge_fx.h"
#include "audio/fx/pad_fx.h"
#include "control/router/color_fx_single_setting.h"
#include "platform/defaults.h"

namespace sorvane {

class EnginePort;
struct EngineCommand;

// A sampler slot (0 ... 63) that holds a sound, offered by the merge effect's slot pickers.
struct SamplerSlotChoice {
    int slot = 0;
    std::string title;
    bool operator==(const SamplerSlotChoice&) const = default;
};

class EffectsParityModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kSaveDelayMs = 200;
    static constexpr int kSnapshotPolls = 50;
    static constexpr int kSnapshotPollMs = 20;
    // Where the user's unreadable stored values are kept aside.
    static constexpr const char* kUnreadableKey = "effectsParityUnreadable";
    static constexpr const char* kUnreadablePadsKey = "padFxPresetsUnreadable";

    explicit EffectsParityModel(Defaults& defaults, QObject* parent = nullptr);

    // Sets the engine (once) and brings the stored state back.
    void attach(EnginePort* engine);
    // Binds the single-mode buttons to the connected unit (none: no controller).
    void setUnit(const std::optional<std::string>& name);
    // Reads the engine's colour and merge states back; publishes only what changed.
    void tick();

    // Told which colour effect the single mode should play, and of a new colour parameter.
    std::function<void(ColorEffect)> onSingleEffect;
    std::function<void(float)> onColorParam;
    // One notice when stored effect state could not be read.
    std::function<void(const QString&)> onNotice;
    // Whether Shift is held at this moment (the merge effect's button cancels with it).
    std::function<bool()> shiftHeld;

    // Published state.
    const ColorFXState& color() const { return color_; }
    const std::array<MergeFxState, 2>& merge() const { return merge_; }
    const MergeFxSettings& mergeSettings() const { return mergeSettings_; }
    const std::set<int>& mergeLocked() const { return mergeLocked_; }
    bool mergeEnabled() const { return mergeEnabled_; }
    bool mergeStopAfter() const { return mergeStopAfter_; }
    void setMergeEnabled(bool on);
    void setMergeStopAfter(bool on);
    const ColorFxSingleSetting& cfxSingle() const { return cfxSingle_; }
    const std::vector<ColorEffect>& cfxDefaults() const { return cfxDefaults_; }
    const std::string& cfxUnit() const { return cfxUnit_; }
    const std::vector<PadFxPreset>& padFx() const { return padFx_; }
    bool padFxEditing() const { return padFxEditing_; }
    void setPadFxEditing(bool on);

    // Colour effects.
    void colorMode(bool multi);
    void colorOn(int deck, bool on);  // deck 0: the single mode's switch
    void colorType(int deck, ColorEffect effect);
    std::vector<ColorEffect> cfxButtons() const;
    int selectedSingle() const { return int(cfxSingle_.selectedButton(cfxUnit_, cfxDefaults_)); }
    void setSingleMode(ColorFxSingleSetting::Mode mode);
    void selectSingle(int index);
    void setSingleUser(ColorEffect effect, int button);

    // Merge effects.
    void mergeToggle(int unit);
    void mergeSelect(int unit, int slot);
    void mergeDeck(int unit, int deck);
    void mergeKnob(int unit, float value);
    void setMergeVolume(float value);
    void setPreset(int slot, const MergeFxPreset& preset);
    void resetPreset(int slot);
    void toggleLock(int slot);
    std::vector<SamplerSlotChoice> loadedSamplerSlots() const;

    // PAD FX presets.
    std::optional<PadFxPreset> padFxPreset(int slot) const;
    void setPadFx(int slot, const PadFxPreset& preset);

    // Beat effect parameters and snapshots.
    void fxParam(int unit, int index, float value);
    void fxParamOn(int unit, int index, bool on);
    void snapshot(int unit, const FxState& state);

    // The store the effect settings live in (the panel layout and the release lever's lengths too).
    Defaults& defaults() const { return defaults_; }
    // Saves waiting on their delay (tests).
    int pendingSaves() const { return pendingSaves_; }

signals:
    void changed();

private:
    void send(const EngineCommand& command);
    void save();
    void saveSoon();
    void restore();
    void restorePadFx();
    void savePadFx();
    void keepSnapshot(int unit, const FxState& state);
    void playSingle();
    void followSingle(ColorEffect effect);
    void mergeSettingsChanged();
    // Keeps a stored value the model cannot read under `key` of the aside dictionary.
    bool keepAside(const char* asideKey, const std::string& key, const DefaultsValue& value);

    Defaults& defaults_;
    EnginePort* engine_ = nullptr;
    ColorFXState color_;
    std::array<MergeFxState, 2> merge_{};
    MergeFxSettings mergeSettings_;
    std::set<int> mergeLocked_;
    bool mergeEnabled_ = false;
    bool mergeStopAfter_ = false;
    ColorFxSingleSetting cfxSingle_;
    std::vector<ColorEffect> cfxDefaults_{ColorEffect::filter};
    std::string cfxUnit_;
    std::vector<PadFxPreset> padFx_;
    bool padFxEditing_ = false;
    bool restoring_ = false;
    // Saves wait until the stored state has been read, so they never write defaults over it.
    bool restored_ = false;
    int pendingSaves_ = 0;
    bool setAside_ = false;  // something stored could not be read (one notice per start)
};

}  // namespace sorvane
