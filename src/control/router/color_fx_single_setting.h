#pragma once
// The single mode of the sound colour effects: one colour effect serves every channel, chosen by
// the controller's own CFX buttons where it has them. Per unit this keeps the buttons' default
// effects (from the profile, else from the outside software's mapping file), the user's own
// presets, the button selected per mode, and the stored form of all of it.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "audio/fx/color_fx_processor.h"
#include "control/router/controller_profile.h"
#include "platform/defaults.h"

namespace sorvane {

struct ColorFxSingleSetting {
    enum class Mode { defaultMode = 0, user = 1 };
    using Effects = std::vector<ColorEffect>;

    Mode mode = Mode::defaultMode;
    std::map<std::string, Effects> user;      // by unit key
    std::map<std::string, int64_t> selected;  // by selection key: "<mode>|<unit key>"
    std::optional<ColorEffect> legacy;
    bool operator==(const ColorFxSingleSetting&) const = default;

    ColorFxSingleSetting() = default;
    // Malformed entries are dropped one by one; without a stored form, the legacy effect stands.
    ColorFxSingleSetting(const std::optional<DefaultsDictionary>& persisted, std::optional<ColorEffect> legacy);
    DefaultsDictionary persisted() const;

    static const std::vector<std::string>& ownCfxButtonUnits();
    static std::string cfxName(const std::string& name);
    static bool hasOwnCfxButtons(const std::optional<std::string>& name);
    // The unit's own name when it has CFX buttons; else "", shared by every such unit.
    static std::string userKey(const std::optional<std::string>& name);
    static std::optional<ColorEffect> effect(const std::string& name);
    // Buttons 1 to 8 of a mapping file; FILTER alone when the file gives none.
    static Effects defaultEffects(const std::optional<std::filesystem::path>& csv);
    // Buttons 1 to 6 of a profile's inputs; empty when it gives none, so the file is tried next.
    static Effects defaultEffects(const ControllerProfile* profile);
    static std::optional<std::filesystem::path> definitionURL(const std::optional<std::string>& source,
                                                              const std::optional<std::string>& name,
                                                              const std::filesystem::path& directory);

    Effects buttons(const std::string& unit, const Effects& defaults) const;
    Effects userPreset(const std::string& unit, const Effects& defaults) const;
    int64_t selectedButton(const std::string& unit, const Effects& defaults) const;
    ColorEffect playing(const std::string& unit, const Effects& defaults) const;
    void select(int64_t index, const std::string& unit, const Effects& defaults);
    void setUser(ColorEffect effect, int64_t button, const std::string& unit, const Effects& defaults);

private:
    std::string selectionKey(const std::string& unit) const;
};

}  // namespace sorvane
