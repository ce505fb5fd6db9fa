#pragma once
// The unit settings as the controller's rows carry them: the 7-bit value sent for each named row
// of a profile, the row tables, the rows a model initialises, and the model-dependent choices.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/router/controller_profile.h"
#include "control/router/controller_unit_settings.h"

namespace sorvane::UnitSettingRows {

const std::vector<std::string>& rows();         // the nine first rows
const std::vector<std::string>& masterRows();   // the two mixer rows
const std::vector<std::string>& round11Rows();  // the 24 mixer and microphone rows
// The rows sent from the current settings on every pass: 16, and 4 more unless the flag is set.
std::vector<std::string> initialisationRows(bool initFlag);

// The value to the unit for a row of `rows` or `round11Rows`; none for any other row and where
// the setting holds no valid value.
std::optional<uint8_t> value(const ControllerUnitSettings& s, const std::string& row);
std::optional<uint8_t> round11Value(const ControllerUnitSettings& s, const std::string& row);

bool initFlag(const std::string& profileName);
// (singleMicLimiter, boothLimiterFollowsMaster) of a model.
std::pair<bool, bool> engineTraits(const std::string& profileName);
// Whether an output binding sets a unit setting row.
bool isUnitSettingRow(const ControlBinding& binding);

int crossfaderCurveStep(float curve);
std::optional<double> autoBeatLoopBeats(int step);
double cutLagMillimetres(int step);

}  // namespace sorvane::UnitSettingRows
