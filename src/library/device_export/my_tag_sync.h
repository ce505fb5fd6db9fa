#pragma once
// MyTags handed to an export, merged into the medium's manifest, turned into the rows of the tag
// database, and the record of which tag databases the system wrote last. The manifest here holds
// only the parts these steps read and write; the exporter's manifest carries them. Any thread.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct MyTagSync {
    struct Tag {
        std::string key;  // the library's identifier; matches tracks to tags, never written
        std::string name;
        bool operator==(const Tag&) const = default;
    };
    struct Column {
        std::string name;
        std::vector<Tag> tags;
        bool operator==(const Column&) const = default;
    };
    std::vector<Column> columns;
    std::map<std::string, std::vector<std::string>> tagsByKey;  // track source key → tag keys
    bool operator==(const MyTagSync&) const = default;
};

Json toJson(const MyTagSync::Column& column);
Result<MyTagSync::Column, JsonError> myTagColumnFromJson(const Json& json);

struct MyTagManifest {
    struct Track {
        uint32_t id = 0;  // the track's id in the player database
        std::optional<std::vector<std::string>> myTags;
        bool operator==(const Track&) const = default;
    };
    std::optional<std::vector<MyTagSync::Column>> myTagColumns;
    std::map<std::string, Track> tracks;  // by source key
    std::optional<std::vector<std::string>> exportExtHashes;  // newest first, at most two
    bool operator==(const MyTagManifest&) const = default;
};

struct DeviceMyTags {
    static constexpr const char* extDatabasePath = "HALVORN/crateline/exportExt.pdb";
    // Takes the sync's columns and the tags of the tracks it names; none changes nothing.
    static void takeMyTags(const std::optional<MyTagSync>& sync, MyTagManifest& manifest);
    // The bytes of "exportExt.pdb" for the manifest.
    static std::vector<uint8_t> extData(const MyTagManifest& manifest);
    // Records the bytes' SHA-256 first in the manifest's list, keeping the two newest.
    static void noteExt(std::span<const uint8_t> bytes, MyTagManifest& manifest);
};

}  // namespace sorvane
