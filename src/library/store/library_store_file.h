#pragma once
// The library folder: library.json (compact JSON, sorted keys), library.previous.json and Artwork/.
// A track path that is not UTF-8 is written with U+FFFD in "path" and exactly in "pathBytes"
// (base64); the reader restores it byte for byte, so no path can make a save fail.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "library/store/library_store.h"
#include "platform/result.h"

namespace sorvane {

struct LibraryStoreFile {
    struct Outcome {
        enum class Kind { unreadable, fresh, loaded };
        Kind kind = Kind::fresh;
        std::string message;  // unreadable only
        static Outcome unreadable(std::string m) { return {Kind::unreadable, std::move(m)}; }
        static Outcome fresh() { return {Kind::fresh, {}}; }
        static Outcome loaded() { return {Kind::loaded, {}}; }
        bool operator==(const Outcome&) const = default;
    };

    struct Error {
        enum class Kind {
            folder,       // the folder cannot be made
            encode,       // the value cannot be written as JSON (a non-finite date, bad UTF-8)
            write,        // the file cannot be written
            newerFormat,  // the value came from a newer format and must not replace that file
        };
        Kind kind = Kind::write;
        std::string message;
        std::string description() const { return message; }
    };

    static constexpr const char* fileName = "library.json";
    static constexpr const char* previousFileName = "library.previous.json";
    static constexpr const char* artworkFolderName = "Artwork";

    // SORVANE_LIBRARY_STORE, else "Library" in the application support folder.
    static std::filesystem::path defaultDirectory();
    static std::filesystem::path file(const std::filesystem::path& folder);
    static std::filesystem::path artworkDirectory(const std::filesystem::path& folder);

    // Never fails: a missing file is `fresh`, an unusable one `unreadable` with a new store, a
    // newer format `unreadable` with the store as decoded.
    static std::pair<LibraryStore, Outcome> load(const std::filesystem::path& folder);
    // The decoding step of load, on the file's text.
    static std::pair<LibraryStore, Outcome> decode(std::string_view text);

    static Result<std::string, Error> encode(const LibraryStore& store);
    // Creates the folder, keeps the former file as library.previous.json when asked (silently
    // skipped on failure), then replaces library.json atomically.
    static Status<Error> save(const LibraryStore& store, const std::filesystem::path& folder, bool keepPrevious);
};

}  // namespace sorvane
