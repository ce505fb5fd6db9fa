#pragma once
// Controller profiles: which MIDI messages of a controller mean which control, which outputs light
// its LEDs, its handshake and jog resolution. Profiles are JSON files in the built-in "Mappings"
// folder; a profile serves the MIDI endpoints whose names begin with one of its match names.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "midi/controller_session.h"
#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct ControlBinding {
    enum class Kind { button, knob, fader, encoder, jog, app, unit };
    std::string control;       // "PlayPause", "PAD1", "ChannelFader", "BrowseRotary", ...
    Kind kind = Kind::button;
    std::optional<int> deck;   // 1 to 4; none for global controls
    uint8_t status = 0x90;     // note-off counts as the note-on of its channel
    uint8_t data1 = 0;
    int priority = 0;          // outputs: pacing priority
    // Option words of the binding ("HardwareOnly": the unit handles the control itself).
    std::map<std::string, std::string> options;
    bool operator==(const ControlBinding&) const = default;
};

struct ControllerProfile {
    std::string name;
    std::vector<std::string> match;
    std::optional<int> jogTicksPerRevolution;
    std::optional<ControllerHandshake> handshake;
    std::map<std::string, int> parameters;
    std::vector<ControlBinding> inputs, outputs;
    bool operator==(const ControllerProfile&) const = default;

    bool serves(const std::string& endpointName) const;

    enum class Error { unreadable, syntax, newerVersion, invalid };
    static constexpr int formatVersion = 1;
    static Result<ControllerProfile, Error> fromJson(const Json& object);
    static Result<ControllerProfile, Error> read(const std::filesystem::path& file);
};

class ProfileLibrary {
public:
    explicit ProfileLibrary(std::filesystem::path bundledDirectory);
    // The profile serving an endpoint name; the first file in name order wins.
    std::optional<ControllerProfile> profile(const std::string& endpointName) const;
    struct Bundled {
        ControllerProfile profile;
        std::filesystem::path file;
    };
    const std::vector<Bundled>& bundledProfiles() const { return bundled_; }

private:
    std::vector<Bundled> bundled_;
};

namespace ModelTraits {
// The model key of a profile or endpoint name: without the maker's name and the port suffix,
// letters and digits only, upper case ("Halvorn KDC-RZX MIDI 1" gives "KDCRZX").
std::string key(const std::string& profileName);
}

namespace MidiOutPacer {
// "MidiOutInterval" when it is 1 to 16, else 1 (milliseconds).
int intervalMs(const ControllerProfile& profile);
// Pacing priority per output address (status × 256 + first data byte).
std::map<uint16_t, int> priorities(const ControllerProfile& profile);
}  // namespace MidiOutPacer

// Whether another MIDI source belongs to the same unit as the endpoint: both served by one
// built-in profile.
std::function<bool(const std::string&)> sameUnit(const std::vector<ProfileLibrary::Bundled>& profiles,
                                                 const std::string& endpoint);

}  // namespace sorvane
