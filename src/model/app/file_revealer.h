#pragma once
// Shows files in the desktop's file manager. The application sets how once its window exists;
// until then (and in tests without one) nothing shows.
#include <filesystem>
#include <functional>
#include <vector>

namespace sorvane {

namespace FileRevealer {
using Reveal = std::function<void(const std::vector<std::filesystem::path>&)>;
void set(Reveal reveal);
void reveal(const std::vector<std::filesystem::path>& files);
}  // namespace FileRevealer

}  // namespace sorvane
