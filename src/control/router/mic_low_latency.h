#pragma once
// The microphone's low-latency mode that some controller models lock while their low-latency
// setting is on: 2 for the KDC-800 kind, 3 for the KDC-FLX4 kind.
#include <optional>
#include <string>

namespace sorvane::MicLowLatency {

// Two unit model names name the same model: both upper-cased and trimmed, a maker's prefix
// ("HALVORN DJ ", "HALVORN ", "CASTELLANE ") removed, both non-empty, and one holds the other.
bool modelMatches(const std::string& a, const std::string& b);

// The mode a connected controller forces: none unless the setting is on and a controller is
// connected; none for the RR, RB, WeGA and ERGO models.
std::optional<int> lockedMode(bool setting, bool connected, const std::string& device);

}  // namespace sorvane::MicLowLatency
