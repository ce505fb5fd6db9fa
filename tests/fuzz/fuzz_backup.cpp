// Backups: any archive restores into a scratch home without a crash, and nothing is ever written
// outside that home (the data folders, the keep folder and the confirmed music folder).
#include <system_error>

#include "fuzz_support.h"
#include "library/backup/library_backup.h"

using namespace sorvane;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path archive = fuzz::scratchFile("backup.zip", data, size);
    const fs::path home = fuzz::scratchFolder() / "home";
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::create_directories(home / "music", ec);
    (void)LibraryBackup::musicFolders(archive);
    LibraryBackup::DataFolders folders;
    folders.folders = {{"Library", home / "Library"}, {"Cues", home / "Cues"}, {"Analysis", home / "Analysis"}};
    (void)LibraryBackup::restore(archive, folders, home / "kept", {home / "music"});
    // Only the scratch folder's own entries may exist beside the home.
    for (const auto& entry : fs::directory_iterator(fuzz::scratchFolder(), ec)) {
        const auto name = entry.path().filename().string();
        fuzz::check(name == "home" || name == "backup.zip");
    }
    fs::remove_all(home, ec);
    return 0;
}
