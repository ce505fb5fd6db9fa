#pragma once
#include <string>
#include <vector>

namespace sorvane {

// The name of a playlist saved from the automix list: the base, or the base with " (n)".
struct AutomixListSave {
    static std::string name(const std::string& base, const std::vector<std::string>& taken);
};

}  // namespace sorvane
