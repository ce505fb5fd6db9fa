#pragma once
// Controller profiles: which MIDI messages of a controller mean which control and function, how
// their values are read, which outputs drive its lights and displays, and the per-model facts
// (jog resolution, handshake, numeric parameters). Profiles come as JSON files shipped in the
// application's resources and from the outside DJ software's mapping files.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "midi/controller_session.h"
#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

// How a binding's message is read (inputs) or driven (outputs).
enum class ControlKind : uint8_t {
    button, pad, rotary, jogRotate, jogTouch, difference, hiRes, knob7, rotaryAsKnob, rawValue,
    indicator, indicatorHiRes, jogIndicator, value
};
const char* controlKindName(ControlKind kind);
// Exact, case-sensitive names only.
std::optional<ControlKind> controlKindNamed(const std::string& name);

struct ControlBinding {
    using Options = std::map<std::string, std::string>;
    std::string control;       // "PlayPause", "PAD1", "ChannelFader", "BrowseRotary", ...
    ControlKind kind = ControlKind::button;
    std::optional<int64_t> deck;  // the deck served; none for global controls
    uint8_t status = 0x90;
    uint8_t data1 = 0;
    std::optional<Options> options;  // option words; a word without a value maps to ""
    std::optional<std::string> action;  // the function performed (the mapping vocabulary's name)
    bool operator==(const ControlBinding&) const = default;

    bool has(const std::string& word) const { return options && options->count(word) > 0; }
    const std::string* option(const std::string& word) const;
    void setOption(const std::string& word, std::string value);
    // The function's name: the action, else the control.
    const std::string& function() const { return action ? *action : control; }
};

// A binding's address: status and first data byte, with note-off folded onto the note-on of its
// channel.
inline uint16_t addressKey(uint8_t status, uint8_t data1) {
    if ((status & 0xF0) == 0x80) status = uint8_t(0x90 | (status & 0x0F));
    return uint16_t(status * 256 + data1);
}
inline uint16_t addressKey(const ControlBinding& b) { return addressKey(b.status, b.data1); }

struct ControllerProfile {
    std::string name;
    std::vector<std::string> match;
    std::vector<ControlBinding> inputs, outputs;
    std::string source;
    std::optional<std::vector<std::string>> unsupported;
    std::optional<int64_t> jogTicksPerRevolution;
    std::optional<ControllerHandshake> handshake;
    std::optional<std::string> brand;
    std::optional<std::map<std::string, int64_t>> parameters;
    bool operator==(const ControllerProfile&) const = default;

    std::optional<int64_t> parameter(const std::string& name) const;

    enum class Error { unreadable, syntax, invalid };
    static Result<ControllerProfile, Error> fromJson(const Json& object);
    // Reads one JSON profile file; applies no model traits.
    static Result<ControllerProfile, Error> load(const std::filesystem::path& file);
    Json toJson() const;
    // Pretty-printed JSON with sorted keys.
    std::string encoded() const;
    // The profile with the model's jog resolution and handshake where it states none.
    ControllerProfile withModelTraits() const;
};

namespace MidiOutPacer {
// The low 8 bits of the parameter when they are 1 to 16, else 1 (milliseconds).
int64_t intervalMs(std::optional<int64_t> parameterValue);
int64_t intervalMs(const ControllerProfile& profile);
// Pacing priority per output address (status × 256 + first data byte), from the outputs'
// "Priority" option; buttons, pads, jog touches and indicators always 0. Kept below the queue's
// end marker, so no light can stop the output.
std::map<uint16_t, int64_t> priorities(const ControllerProfile& profile);
// 0 for a short or SysEx message; otherwise the map's entry for its address, else 0.
int64_t priority(const std::vector<uint8_t>& message, const std::map<uint16_t, int64_t>& map);
}  // namespace MidiOutPacer

}  // namespace sorvane
