#pragma once
// Where the mix name is read from in audio file tags.
#include <cstdint>
#include <optional>
#include <string>

namespace sorvane {

struct MixNameTag {
    static constexpr const char* id3Frame = "TIT3";
    static constexpr const char* mp4FreeformName = "SUBTITLE";
    static constexpr int64_t maxLength = 256;

    // The ID3 text, else the MP4 text, else empty; cut to 256 scalars.
    static std::string pick(const std::optional<std::string>& id3, const std::optional<std::string>& mp4);
};

}  // namespace sorvane
