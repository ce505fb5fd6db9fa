#pragma once
// Names of the per-track files of the cue and track-edit stores: FNV-1a 64 of the UTF-8 bytes of
// the lexically standardised path (symlinks never resolved) in Unicode NFC, as 16 lower-case hex
// digits and ".json". Moving or renaming an audio file loses its files; rewriting it keeps them.
#include <filesystem>
#include <string>

namespace sorvane {

std::string trackFileName(const std::filesystem::path& audioFile);

}  // namespace sorvane
