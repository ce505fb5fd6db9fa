#pragma once
// The readers that fill a library track from its file: tag texts, track and disc numbers, file
// facts and artwork. They never fail: what cannot be read is none or empty text.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "library/browse/track_file_info.h"

namespace sorvane {

struct FileMetadata;

struct TrackReaders {
    struct Tags {
        std::optional<std::string> title, artist, album, genre;
        bool operator==(const Tags&) const = default;
    };
    struct Numbers {
        std::optional<int64_t> track, disc;
        bool operator==(const Numbers&) const = default;
    };
    // Everything one file gives, read with a single opening of its tags.
    struct All {
        bool readable = false;  // false: the file could not be read (an offline drive)
        Tags tags;
        Numbers numbers;
        TrackFileInfo info;
    };

    static Tags readTags(const std::filesystem::path& file);
    static Numbers readNumbers(const std::filesystem::path& file);
    static TrackFileInfo readFileInfo(const std::filesystem::path& file);
    // The encoded bytes of the first artwork that is a JPEG or PNG image.
    static std::shared_ptr<const std::string> readArtwork(const std::filesystem::path& file);
    static All readAll(const std::filesystem::path& file);

    // The picking rules over a file's items.
    static Tags tags(const FileMetadata& m);
    static Numbers numbers(const FileMetadata& m);
    static void fileInfoTexts(const FileMetadata& m, TrackFileInfo& info);
};

}  // namespace sorvane
