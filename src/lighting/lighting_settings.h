#pragma once
// Everything the user sets for the lighting, as one value: the lights' target deck, ambient
// interludes, bank and mood choices, the live colour and strobe overrides, blackout and the
// direct-control buttons; and the setup file that keeps it ("Setup.json" in the lighting folder).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/json_fwd.h"

namespace sorvane {

struct RGB {
    double r = 0, g = 0, b = 0;
    bool operator==(const RGB&) const = default;
};

// Raw values are their numbers in the scene keys and the stored settings.
enum class LightingBank { cool = 1, natural, hot, subtle, warm, vivid, club1, club2 };
enum class LightingMood { high = 1, mid, low };
enum class LightingColour { red = 1, green, blue, magenta, yellow, cyan, white, user = 101 };
std::optional<LightingBank> lightingBank(int64_t raw);
std::optional<LightingMood> lightingMood(int64_t raw);
std::optional<LightingColour> lightingColour(int64_t raw);
// The colour a selector forces; `user` takes the user's colour.
RGB lightingColourRGB(LightingColour colour, RGB user);
inline constexpr RGB kDefaultUserColour{1, 191.0 / 255.0, 0};

struct LightingSettings {
    struct TargetDeck {
        std::optional<int64_t> deck;  // none: auto
        bool operator==(const TargetDeck&) const = default;
    };
    enum class StrobeOverride { autoStrobe = 0, off = 1, slow = 2, middle = 3, fast = 4 };

    bool enabled = false;
    TargetDeck target;
    bool prioritizeMaster = true;
    bool decks34 = true;
    double delayMs = 0;
    double masterDimmer = 1.0;
    double frameRate = 40;
    bool ambientAutoStart = true;
    bool ambient = false;
    int64_t ambientScene = 1;
    double ambientBPM = 120;
    std::optional<LightingBank> bank;
    std::optional<LightingMood> mood;
    std::optional<RGB> colour;
    std::optional<LightingColour> colourChoice;
    std::optional<RGB> userColour;
    StrobeOverride strobe = StrobeOverride::autoStrobe;
    bool blackout = false;
    LightingBank defaultBank = LightingBank::cool;
    LightingMood defaultMood = LightingMood::mid;
    int64_t defaultPhase = 2;
    std::set<int64_t> directOn;
    std::map<int64_t, uint8_t> directKnob;
    std::optional<bool> playWithoutMusic;
    std::optional<bool> quantize;

    bool operator==(const LightingSettings&) const = default;

    // The stored form: the seven optional entries are left out when none.
    Json toJson() const;
    // All or nothing: a missing or mistyped required entry, or a number outside its range, fails.
    static std::optional<LightingSettings> fromJson(const Json& json);
};

// The lighting setup file. The DMX interface and the player-following entries belong to parts of
// the lighting that are not built yet; they are kept as read and written back unchanged.
struct LightingSetup {
    LightingSettings settings;
    std::string interface = "artNet";
    std::string artNetHost;
    std::string serialPath;
    std::shared_ptr<const Json> kpl;  // as read; none when never set
    std::optional<bool> followLink;

    static std::optional<LightingSetup> load(const std::filesystem::path& file);
    // Compact, keys sorted, written atomically; a failure is dropped (the next change writes again).
    void save(const std::filesystem::path& file) const;
};

}  // namespace sorvane
