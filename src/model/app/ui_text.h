#pragma once
// Localised texts as Qt strings, for the model's notices and questions and for the views.
#include <QString>

#include <string_view>
#include <vector>

#include "platform/strings.h"

namespace sorvane {

QString ui(std::string_view key);
QString ui(std::string_view key, const std::vector<FormatArg>& args);

}  // namespace sorvane
