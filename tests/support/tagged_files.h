#pragma once
// Tagged audio files for tests, written with TagLib: a short WAV whose ID3 chunk holds the given
// frames (frame identifier → text; "APIC" takes the picture bytes).
#include <filesystem>
#include <map>
#include <string>

namespace sorvane::test {

void writeTaggedWav(const std::filesystem::path& path, const std::map<std::string, std::string>& frames,
                    double seconds = 0.2);

}  // namespace sorvane::test
