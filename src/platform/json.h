#pragma once
// The JSON layer with the JSON library itself, for code that builds or reads values. Headers that
// only name `Json` include "platform/json_fwd.h" instead, so the library stays out of most units.
#include <nlohmann/json.hpp>

#include "platform/json_fwd.h"
