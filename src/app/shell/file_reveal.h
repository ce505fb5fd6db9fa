#pragma once
// Shows files in the desktop's file manager: through its FileManager1 D-Bus interface (the
// files selected), else by opening their folder. Never through a shell.
#include <filesystem>
#include <vector>

namespace sorvane {

namespace FileReveal {
void show(const std::vector<std::filesystem::path>& files);
}  // namespace FileReveal

}  // namespace sorvane
