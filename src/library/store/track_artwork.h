#pragma once
// Artwork images of tracks and playlists, copied into the library's artwork folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace sorvane {

struct TrackArtwork {
    enum class Kind { jpeg, png };
    enum class Failure { unsupported, copyFailed };

    static const char* extension(Kind k) { return k == Kind::jpeg ? "jpg" : "png"; }
    // From the first bytes: JPEG (FF D8 FF) first, then the PNG signature.
    static std::optional<Kind> kind(std::string_view bytes);
    static std::optional<Kind> kindOfFile(const std::filesystem::path& file);
    // Copies the picture as "<UUID>.jpg|png" (the extension follows the content); the new name.
    static Result<std::string, Failure> store(const std::filesystem::path& picture,
                                              const std::filesystem::path& folder);
    // Whether a name read from outside can name a stored picture: one "UUID.jpg" or "UUID.png"
    // component, so it never leads out of the artwork folder.
    static bool isStoredName(std::string_view name);
    // The picture's location for a stored name, or none for any other name.
    static std::optional<std::filesystem::path> location(std::string_view name, const std::filesystem::path& folder);
};

}  // namespace sorvane
