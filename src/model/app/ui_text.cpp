#include "model/app/ui_text.h"

namespace sorvane {

QString ui(std::string_view key) { return QString::fromStdString(L(key)); }
QString ui(std::string_view key, const std::vector<FormatArg>& args) { return QString::fromStdString(L(key, args)); }

}  // namespace sorvane
