#pragma once
// Which controller profile belongs to a MIDI endpoint: the best of the shipped JSON profiles,
// completed from the model traits and from the outside software's mapping file of that model, or
// else that mapping file alone. The parsed folders live in process-wide caches that are parsed
// again only when a folder's files change.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/router/controller_profile.h"

namespace sorvane {

class ProfileLibrary {
public:
    struct Entry {
        std::filesystem::path url;
        ControllerProfile profile;
    };
    struct Loaded;

    ProfileLibrary(std::filesystem::path bundledDirectory, std::filesystem::path cratelineDirectory);

    // "Mappings" among the application's installed resources.
    static std::filesystem::path defaultBundledDirectory();
    // The outside software's mapping folder: "MidiMappings" in its resources
    // ($SORVANE_CRATELINE_RESOURCES when set, else its install location).
    static std::filesystem::path defaultCratelineDirectory();

    std::optional<ControllerProfile> profile(const std::string& endpoint) const;
    std::vector<Entry> bundledProfiles() const;
    std::vector<Entry> cratelineProfiles() const;
    std::optional<Entry> bundledMatch(const std::string& endpoint) const;
    std::optional<Entry> cratelineMatch(const std::string& endpoint) const;
    std::optional<Entry> cratelineList(const ControllerProfile& shipped, const std::string& endpoint) const;
    // How often the two folders were parsed (a diagnostic figure).
    int64_t parses() const;

    // The pattern's length when it occurs in the name as a whole word, ignoring case; else none.
    static std::optional<size_t> matchScore(const std::string& pattern, const std::string& endpoint);
    // The candidate with the highest score of its patterns; the first among equals.
    static std::optional<size_t> bestIndex(const std::vector<std::vector<std::string>>& patterns,
                                           const std::string& endpoint);
    static std::optional<Entry> bestMatch(const std::vector<Entry>& entries, const std::string& endpoint);
    // The base completed from another profile of the same model: parameters, output priorities,
    // and the inputs (with outputs) at addresses the base lacks.
    static ControllerProfile supplemented(const ControllerProfile& base, const ControllerProfile& from);
    static std::vector<uint16_t> missingAddresses(const ControllerProfile& of, const ControllerProfile& in);

private:
    std::shared_ptr<Loaded> bundled_, crateline_;
};

// Whether another MIDI source belongs to the same unit as the endpoint: the shipped profile that
// best matches its name is the one that best matches the endpoint's.
std::function<bool(const std::string&)> sameUnit(const std::vector<ProfileLibrary::Entry>& profiles,
                                                 const std::string& endpoint);

}  // namespace sorvane
