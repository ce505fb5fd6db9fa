#pragma once
// The pad effects: the catalogue a performance pad can play in the PAD FX mode (beat, colour and
// scene effects, a slip loop and release effects), one pad's assignment with its editing
// operations and stored form, the factory pads, and the deck-side player of the pads.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/fx/color_fx_processor.h"
#include "audio/fx/fx_catalogue.h"
#include "audio/fx/fx_unit.h"

namespace sorvane {

enum class PadFxGroup : int { beatFx = 0, colorFx, sceneFx, releaseFx };
const char* padFxGroupName(PadFxGroup g);

struct PadFxParameter {
    enum class Label : int { levelDepth = 0, parameter };
    Label label = Label::parameter;
    int low = 0, high = 100;  // the closed range, percent
    int value = 0;
    bool operator==(const PadFxParameter&) const = default;
};

struct PadFxChoice;

struct PadFxPreset {
    enum class Kind : int { beat = 0, color, slipLoop, release };

    Kind kind = Kind::beat;
    int effect = 1;
    double beats = 1;
    float value = 1;
    bool toggle = false;
    float level = 0.5f;
    bool operator==(const PadFxPreset&) const = default;

    std::string name() const;
    std::string valueLabel() const;
    std::optional<PadFxChoice> choice() const;
    PadFxGroup group() const;
    bool takesBeats() const;
    // The index of the beat table closest to `beats` in ratio.
    int beatIndex() const;
    // The beat table indices the editor offers.
    std::vector<int> beatChoices() const;
    PadFxPreset withBeats(double beats) const;
    PadFxPreset steppingBeats(int steps) const;
    std::optional<PadFxParameter> parameter() const;
    std::optional<PadFxParameter> levelParameter() const;
    PadFxPreset withParameter(int percent) const;
    PadFxPreset withLevel(int percent) const;
    // The whole number a user typed for a parameter ("50%", "+25", "12.6").
    static std::optional<int> parameterInput(std::string_view text);
    // The preset for a newly picked entry, keeping what carries over.
    std::optional<PadFxPreset> choosing(const PadFxChoice& choice) const;
    std::optional<PadFxPreset> sanitized() const;
    std::vector<double> persisted() const;
    static std::optional<PadFxPreset> fromPersisted(std::span<const double> numbers);
    // One pad-effect setting of the outside DJ software.
    static std::optional<PadFxPreset> crateline(int group, int type, int numerator, int denominator, int roomSize,
                                                int color, int levelDepth, int holdType);
    // The factory assignments of pads 1 to 32.
    static const std::array<PadFxPreset, 32>& defaults();

    std::optional<BeatEffect> beatEffect() const {
        return kind == Kind::beat ? beatEffectFromRaw(effect) : std::nullopt;
    }
    std::optional<ColorEffect> colorEffect() const {
        return kind == Kind::color ? colorEffectFromRaw(effect) : std::nullopt;
    }
};

struct PadFxChoice {
    int type = 0;
    const char* name = "";
    PadFxGroup group = PadFxGroup::beatFx;
    bool negative = false;
    std::optional<PadFxPreset::Kind> kind;
    int effect = 0;

    bool available() const { return kind.has_value(); }
    bool matches(const PadFxPreset& p) const;
    std::optional<PadFxPreset> fresh() const;

    static std::span<const PadFxChoice> catalog();
    static std::vector<PadFxChoice> choices(PadFxGroup g);
};

// Plays the pad effects of one deck: up to four beat effects on their own units, one colour
// effect and one release effect, in that chain. Render thread only; allocates at construction.
class PadFxDeck {
public:
    static constexpr int pads = 32;
    static constexpr int unitCount = 4;

    explicit PadFxDeck(double sampleRate);
    PadFxDeck(const PadFxDeck&) = delete;
    PadFxDeck& operator=(const PadFxDeck&) = delete;

    void press(int pad, const PadFxPreset& preset, bool down);
    void endHeld(bool latched);
    void clearHeld(int pad);
    void shiftBeats(int steps);
    bool isActive() const;
    void process(float* left, float* right, int frames, double bpm);

    uint32_t held() const { return held_; }
    uint32_t momentary() const { return momentary_; }
    int unitOf(int pad) const { return pad >= 0 && pad < pads ? slotUnit_[size_t(pad)] : -1; }
    int colorSlot() const { return colorSlot_; }
    int releaseSlot() const { return releaseSlot_; }
    const FxUnit& unit(int u) const { return *units_[size_t(u)]; }
    const FxUnit& releaseUnit() const { return releaseUnit_; }

private:
    void stop(int pad);
    void pressBeat(int pad, const PadFxPreset& preset);

    std::array<std::unique_ptr<FxUnit>, unitCount> units_;
    FxUnit releaseUnit_;
    ColorFXProcessor color_;
    std::array<int, pads> slotUnit_;
    std::array<int, unitCount> unitSlot_;
    int colorSlot_ = -1;
    ColorEffect colorType_ = ColorEffect::filter;
    float colorKnob_ = 0;
    int releaseSlot_ = -1;
    uint32_t held_ = 0;
    uint32_t momentary_ = 0;
    int order_ = 0;
    std::array<int, unitCount> unitAge_{};
};

}  // namespace sorvane
