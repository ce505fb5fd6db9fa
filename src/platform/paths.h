#pragma once
// Where Sorvane keeps things, following the XDG folders. Tests inject a home so they never touch
// the real one (setHomeForTesting, or HOME / XDG_* in the environment).
//
//   applicationSupport()  $XDG_DATA_HOME/Sorvane      (~/.local/share/Sorvane)
//   config()              $XDG_CONFIG_HOME/Sorvane    (~/.config/Sorvane)   user defaults
//   music()               XDG music folder + /Sorvane (~/Music/Sorvane)
//   documents(), movies()  likewise (XDG documents and videos folders) + /Sorvane; desktop() the
//   XDG desktop folder itself. The XDG user folders come from XDG_*_DIR in the environment or
//   user-dirs.dirs, else ~/Music, ~/Documents, ~/Videos, ~/Desktop.
//
// Store folders (an empty environment value counts as unset):
//   libraryStore()    SORVANE_LIBRARY_STORE   else applicationSupport()/Library
//   analysisCache()   SORVANE_ANALYSIS_CACHE  else applicationSupport()/Analysis
//   cueStore()        SORVANE_CUE_STORE       else applicationSupport()/Cues
//   trackEdits()      SORVANE_TRACK_EDITS     else applicationSupport()/TrackEdits
//   radarCache()      SORVANE_RADAR_CACHE     else applicationSupport()/RadarEmbedding
//   stemsCache()      SORVANE_STEMS_CACHE     else applicationSupport()/Stems
//   cloudState()      SORVANE_CLOUD_STATE     else applicationSupport()/Cloud
//   storeFolder(name) applicationSupport()/name, for the other stores
// Nothing here creates a folder.
#include <filesystem>
#include <optional>
#include <string>

namespace sorvane::paths {

namespace fs = std::filesystem;

fs::path home();
fs::path applicationSupport();
fs::path config();
fs::path music();
fs::path documents();
fs::path movies();
fs::path desktop();
// The user's own folders, without "Sorvane" (the places a relocation search looks in).
fs::path userMusic();
fs::path userMovies();
fs::path userDocuments();

fs::path libraryStore();
fs::path analysisCache();
fs::path cueStore();
fs::path trackEdits();
fs::path radarCache();
fs::path stemsCache();
fs::path cloudState();
fs::path storeFolder(const std::string& name);

// The folder of the running executable (resolved through /proc/self/exe).
fs::path executableDirectory();
// The application's installed resources: $SORVANE_RESOURCES when set, else "share/sorvane" beside
// the executable's folder (bin/../share/sorvane), as both the build tree and an install lay it out.
fs::path resources();

// Environment lookup where an empty value counts as unset.
std::optional<std::string> environment(const char* name);

// Overrides the home folder and ignores XDG_* variables while set (tests). Empty path restores.
void setHomeForTesting(const fs::path& home);

// Lexical standardisation of an absolute path: "." and ".." removed, repeated and trailing
// slashes removed; symlinks are never resolved. A relative path is first joined to the current
// folder; ".." at the root stays at the root; "" stays "".
std::string standardized(const std::string& path);

// True when `candidate`, standardised, lies inside `root` (or is root itself).
bool isInside(const fs::path& root, const fs::path& candidate);

}  // namespace sorvane::paths
