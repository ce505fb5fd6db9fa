#include "model/app/file_revealer.h"

namespace sorvane {

namespace {
// Main thread only, like every view action.
FileRevealer::Reveal& revealerHook() {
    static FileRevealer::Reveal reveal;
    return reveal;
}
}  // namespace

void FileRevealer::set(Reveal reveal) { revealerHook() = std::move(reveal); }

void FileRevealer::reveal(const std::vector<std::filesystem::path>& files) {
    if (revealerHook() && !files.empty()) revealerHook()(files);
}

}  // namespace sorvane
