#pragma once
// The single-mode colour effect buttons of a controller unit: in the default mode the unit's own
// buttons play their factory effects, in the user mode the user's own choice per button; one
// selected button per mode and unit. A plain value kept in the effects dictionary of the defaults.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "audio/fx/color_fx_processor.h"
#include "platform/defaults.h"

namespace sorvane {

struct ColorFxSingleSetting {
    enum class Mode : int { defaultMode = 0, user = 1 };

    Mode mode = Mode::defaultMode;
    std::map<std::string, std::vector<ColorEffect>> user;  // by unit key
    std::map<std::string, int> selected;                    // "<mode>|<unit key>"
    std::optional<ColorEffect> legacy;

    // The unit name when the unit has its own colour effect buttons, else empty.
    static std::string userKey(const std::optional<std::string>& name);
    static bool hasOwnCfxButtons(const std::optional<std::string>& name);

    std::vector<ColorEffect> userPreset(const std::string& unit, const std::vector<ColorEffect>& defaults) const;
    std::vector<ColorEffect> buttons(const std::string& unit, const std::vector<ColorEffect>& defaults) const;
    int selectedButton(const std::string& unit, const std::vector<ColorEffect>& defaults) const;
    ColorEffect playing(const std::string& unit, const std::vector<ColorEffect>& defaults) const;
    void select(int index, const std::string& unit, const std::vector<ColorEffect>& defaults);
    void setUser(ColorEffect effect, int button, const std::string& unit, const std::vector<ColorEffect>& defaults);

    DefaultsDictionary persisted() const;
    // Reads `persisted`'s form; bad entries are dropped, a valid stored legacy effect wins.
    static ColorFxSingleSetting fromPersisted(const DefaultsDictionary* stored, std::optional<ColorEffect> legacy);
    bool operator==(const ColorFxSingleSetting&) const = default;
};

}  // namespace sorvane
