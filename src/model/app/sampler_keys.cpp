#include "model/app/sampler_keys.h"

#include "platform/defaults.h"
#include "platform/paths.h"

namespace sorvane {

namespace SamplerKeys {

namespace {
const bool* storedFlag(const std::optional<DefaultsValue>& v) { return v ? std::get_if<bool>(&v->v) : nullptr; }
}  // namespace

bool panelAutoOpen(const Defaults& d) {
    const auto v = d.object(panelAutoOpenKey);
    const bool* b = storedFlag(v);
    return b ? *b : false;
}

void setPanelAutoOpen(bool on, Defaults& d) { d.set(panelAutoOpenKey, on); }

bool loopCaptureIfEmpty(Defaults& d) {
    const auto v = d.object(loopCaptureKey);
    if (const bool* b = storedFlag(v)) return *b;
    const auto old = d.object(sharedOldKey);
    if (const bool* b = storedFlag(old)) {
        const bool kept = *b;
        d.set(loopCaptureKey, kept);
        return kept;
    }
    return true;
}

void setLoopCaptureIfEmpty(bool on, Defaults& d) { d.set(loopCaptureKey, on); }

std::filesystem::path defaultCaptureFolder() { return paths::applicationSupport() / "Sampler" / "Captures"; }

}  // namespace SamplerKeys

}  // namespace sorvane
