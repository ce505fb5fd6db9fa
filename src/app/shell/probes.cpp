#include "app/shell/probes.h"

#include <cstdlib>

namespace sorvane {

namespace {
std::optional<bool>& enabledOverride() {
    static std::optional<bool> value;
    return value;
}
}  // namespace

namespace LayoutCheck {
std::optional<QString> folder() {
    const char* value = std::getenv("SV_LAYOUT_CHECK");
    if (!value) return std::nullopt;
    return QString::fromUtf8(value);
}
bool enabled() { return enabledOverride() ? *enabledOverride() : folder().has_value(); }
void setEnabledForTesting(std::optional<bool> enabled) { enabledOverride() = enabled; }
}  // namespace LayoutCheck

ProbeHooks& ProbeHooks::shared() {
    static ProbeHooks* hooks = new ProbeHooks;
    return *hooks;
}

ProbeRegistry& ProbeRegistry::shared() {
    static ProbeRegistry registry;
    return registry;
}

void ProbeRegistry::layoutProbe(const QString& name, QWidget* widget) {
    if (!LayoutCheck::enabled()) return;
    probes_[name] = {widget, {}};
}

void ProbeRegistry::contentProbe(const QString& name, QWidget* widget, std::function<QString()> text) {
    if (!LayoutCheck::enabled()) return;
    probes_[name] = {widget, std::move(text)};
}

std::map<QString, ProbeRegistry::Probe> ProbeRegistry::probes() const {
    std::map<QString, Probe> live;
    for (const auto& [name, probe] : probes_)
        if (probe.widget) live.emplace(name, probe);
    return live;
}

std::optional<QString> ProbeRegistry::text(const QString& name) const {
    auto it = probes_.find(name);
    if (it == probes_.end() || !it->second.widget) return std::nullopt;
    return it->second.text ? it->second.text() : QString();
}

}  // namespace sorvane
