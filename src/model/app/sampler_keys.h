#pragma once
// Two sampler settings that once shared the key "SamplerPanelAutoOpen" with opposite defaults:
// the sampler panel opening by itself (off unless chosen) and a loop captured when the pad of an
// empty slot is pressed (on unless chosen). Each has its own key now; the old key's value goes,
// once, to the loop capture, whose default the old key's owner shares.
#include <filesystem>

namespace sorvane {

class Defaults;

namespace SamplerKeys {
constexpr const char* panelAutoOpenKey = "SamplerPanelAutoShow";
constexpr const char* loopCaptureKey = "SamplerLoopCaptureIfEmpty";
constexpr const char* sharedOldKey = "SamplerPanelAutoOpen";

bool panelAutoOpen(const Defaults& defaults);
void setPanelAutoOpen(bool on, Defaults& defaults);
// Reads the old key the first time (and keeps its value under the new key from then on).
bool loopCaptureIfEmpty(Defaults& defaults);
void setLoopCaptureIfEmpty(bool on, Defaults& defaults);
// Where captures go when no folder is chosen.
std::filesystem::path defaultCaptureFolder();
}  // namespace SamplerKeys

}  // namespace sorvane
