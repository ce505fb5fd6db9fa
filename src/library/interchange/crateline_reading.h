#pragma once
// A crateline library as read, with what the reader left out: the application tells the user.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "library/interchange/crateline_library.h"
#include "platform/result.h"

namespace sorvane {

struct CratelineReading {
    CratelineLibrary library;
    // Playlists nested deeper than the reader keeps (256 levels): left out, with their tracks.
    int64_t playlistsTooDeep = 0;

    static Result<CratelineReading, CratelineLibrary::LoadError> load(const std::filesystem::path& file);
    static Result<CratelineReading, CratelineLibrary::LoadError> parse(std::string_view bytes);
};

}  // namespace sorvane
