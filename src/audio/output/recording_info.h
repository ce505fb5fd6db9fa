#pragma once
// The information tags of a recording: the RIFF LIST chunk of type INFO in a WAV or RF64 file,
// which the recorder writes and the recordings section of the sidebar reads back.
#include <filesystem>
#include <string>

namespace sorvane {

struct RecordingInfo {
    std::string title, artist, album, genre, comment;  // INAM, IART, IPRD, IGNR, ICMT

    // A missing tag is empty; a file that cannot be opened or parsed gives all five empty.
    // Texts are UTF-8 (a tag that is not is read as Latin-1).
    static RecordingInfo read(const std::filesystem::path& file);

    bool operator==(const RecordingInfo&) const = default;
};

}  // namespace sorvane
