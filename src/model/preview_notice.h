#pragma once
// Where the browser preview tells the user that a file cannot be pre-listened: the application
// model's notice line. The preview is one per process, and so is this. Main thread.
#include <functional>
#include <string>

namespace sorvane {

// None: the text goes nowhere.
void setPreviewNoticeSink(std::function<void(const std::string&)> sink);

}  // namespace sorvane
