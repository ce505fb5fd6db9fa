#pragma once
// The user pad layouts: sixteen cells per layout, each a function of its own (a hot cue, a
// sampler pad, a beat loop or jump, a key command, a transport function or a pad effect). The
// eight "User1" ... "User8" pad modes play them; the sampler file keeps them.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "audio/fx/pad_fx.h"
#include "platform/json.h"

namespace sorvane {

struct PadFunction {
    enum class Kind { none, hotCue, sampler, beatLoop, beatJump, keyShift, semitoneUp, semitoneDown, keySync, keyReset,
                      transport, padFx };
    static constexpr std::array<Kind, 12> allKinds{Kind::none,       Kind::hotCue,       Kind::sampler,   Kind::beatLoop,
                                                   Kind::beatJump,   Kind::keyShift,     Kind::semitoneUp, Kind::semitoneDown,
                                                   Kind::keySync,    Kind::keyReset,     Kind::transport,  Kind::padFx};
    static const char* rawName(Kind kind);
    static std::optional<Kind> kindFromRaw(std::string_view raw);

    enum class Transport {
        previousTrack, nextTrack, slip, tempoReset, bpmDown, bpmUp, callBack, callNext, playPause, cue, bendDown, bendUp
    };
    static constexpr int transportCount = 12;
    static const char* transportName(Transport t);
    // The application function the pad calls; none where the performer sends an engine command.
    static std::optional<std::string> appFunction(Transport t);
    static std::optional<Transport> transport(double raw);

    Kind kind = Kind::none;
    double value = 0;
    PadFunction() = default;
    PadFunction(Kind k, double v) : kind(k), value(v) {}
    bool operator==(const PadFunction&) const = default;

    // False only for a transport cell whose value names no transport function.
    bool available() const;

    // Pad effect combinations: cell value 32 + (number − 1).
    static constexpr int combinationBase = 32;
    static PadFunction padFxCombination(int number);
    std::optional<int> combinationNumber() const;

    OrderedJson toJson() const;
    static std::optional<PadFunction> fromJson(const Json& j);
};

namespace PadFxCombination {
// The sixteen combination presets, in combination order.
const std::vector<PadFxPreset>& presets();
// The bank slot holding combination `number`: an equal preset first, else the one slot of the
// same kind and effect, else of several the one whose beats lie nearest on a log scale.
std::optional<int> slot(int number, const std::vector<PadFxPreset>& bank);
}  // namespace PadFxCombination

struct PadLayout {
    std::vector<PadFunction> cells;
    PadLayout() : PadLayout(std::vector<PadFunction>{}) {}
    // Pads the cells with `none` up to sixteen and keeps the first sixteen.
    explicit PadLayout(std::vector<PadFunction> cells);
    bool operator==(const PadLayout&) const = default;

    static const std::vector<PadLayout>& defaults();
    static const std::vector<PadLayout>& previousDefaults();
    // The stored layouts followed by the defaults, eight in all, with any layout still equal to
    // an older default replaced by the current one.
    static std::vector<PadLayout> upgraded(std::vector<PadLayout> stored);

    OrderedJson toJson() const;
    // Keeps the stored cell count; none when a key is missing, a type is wrong or a kind unknown.
    static std::optional<PadLayout> fromJson(const Json& j);
    static std::optional<std::vector<PadLayout>> listFromJson(const Json& j);
};

}  // namespace sorvane
