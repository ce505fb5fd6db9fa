#include "library/device_export/my_tag_sync.h"

#include <algorithm>
#include <unordered_map>

#include "library/device_export/device_pdb.h"
#include "platform/hashing.h"
#include "platform/json.h"

namespace sorvane {

Json toJson(const MyTagSync::Column& column) {
    Json tags = Json::array();
    for (const auto& t : column.tags) tags.push_back(Json{{"key", t.key}, {"name", t.name}});
    return Json{{"name", column.name}, {"tags", std::move(tags)}};
}

Result<MyTagSync::Column, JsonError> myTagColumnFromJson(const Json& json) {
    if (!json.is_object()) return fail(JsonError::wrongType);
    auto name = json.find("name");
    auto tags = json.find("tags");
    if (name == json.end() || tags == json.end()) return fail(JsonError::missingKey);
    if (!name->is_string() || !tags->is_array()) return fail(JsonError::wrongType);
    MyTagSync::Column c;
    c.name = name->get<std::string>();
    for (const auto& t : *tags) {
        if (!t.is_object()) return fail(JsonError::wrongType);
        auto key = t.find("key");
        auto tagName = t.find("name");
        if (key == t.end() || tagName == t.end()) return fail(JsonError::missingKey);
        if (!key->is_string() || !tagName->is_string()) return fail(JsonError::wrongType);
        c.tags.push_back({key->get<std::string>(), tagName->get<std::string>()});
    }
    return c;
}

void DeviceMyTags::takeMyTags(const std::optional<MyTagSync>& sync, MyTagManifest& manifest) {
    if (!sync) return;
    manifest.myTagColumns = sync->columns;
    for (auto& [key, track] : manifest.tracks) {
        auto it = sync->tagsByKey.find(key);
        if (it == sync->tagsByKey.end()) continue;
        if (it->second.empty()) track.myTags.reset();
        else track.myTags = it->second;
    }
}

std::vector<uint8_t> DeviceMyTags::extData(const MyTagManifest& manifest) {
    std::vector<DevicePDB::ExtMyTag> rows;
    std::unordered_map<std::string, uint32_t> idOfKey;
    uint32_t next = 1;
    if (manifest.myTagColumns) {
        const auto& columns = *manifest.myTagColumns;
        for (size_t c = 0; c < columns.size(); ++c) {
            const uint32_t columnID = next++;
            rows.push_back({columnID, 0, uint32_t(c), true, columns[c].name});
            for (size_t t = 0; t < columns[c].tags.size(); ++t) {
                const auto& tag = columns[c].tags[t];
                // A key met before keeps its first row; its place here stays counted.
                if (!idOfKey.try_emplace(tag.key, next).second) continue;
                rows.push_back({next++, columnID, uint32_t(t), false, tag.name});
            }
        }
    }
    std::vector<const MyTagManifest::Track*> tracks;
    for (const auto& [key, track] : manifest.tracks) tracks.push_back(&track);
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const MyTagManifest::Track* a, const MyTagManifest::Track* b) { return a->id < b->id; });
    // Each track's tag ids, looked up once.
    std::vector<std::vector<uint32_t>> tagIDs(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i]->myTags)
            for (const auto& key : *tracks[i]->myTags)
                if (auto it = idOfKey.find(key); it != idOfKey.end()) tagIDs[i].push_back(it->second);
    std::unordered_map<uint32_t, std::vector<uint32_t>> tracksOfTag;
    for (size_t i = 0; i < tracks.size(); ++i) {
        auto& ids = tagIDs[i];
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (uint32_t id : ids) tracksOfTag[id].push_back(tracks[i]->id);
    }
    std::vector<DevicePDB::TagTrack> pairs;
    for (const auto& row : rows) {
        if (row.isColumn) continue;
        if (auto it = tracksOfTag.find(row.id); it != tracksOfTag.end())
            for (uint32_t track : it->second) pairs.emplace_back(row.id, track);
    }
    return DevicePDB::buildExt(rows, pairs, DevicePDB::sorvaneMyTagMasterDBID);
}

void DeviceMyTags::noteExt(std::span<const uint8_t> bytes, MyTagManifest& manifest) {
    const std::string hash = sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::vector<std::string> list = manifest.exportExtHashes.value_or(std::vector<std::string>());
    list.erase(std::remove(list.begin(), list.end(), hash), list.end());
    list.insert(list.begin(), hash);
    if (list.size() > 2) list.resize(2);
    manifest.exportExtHashes = std::move(list);
}

}  // namespace sorvane
