#include "library/device_export/device_records.h"

#include "platform/json.h"
#include "platform/unicode.h"

namespace sorvane {

std::optional<DeviceFileType> deviceFileTypeFromRaw(int64_t raw) {
    switch (raw) {
        case 0: return DeviceFileType::unknown;
        case 1: return DeviceFileType::mp3;
        case 4: return DeviceFileType::m4a;
        case 5: return DeviceFileType::flac;
        case 11: return DeviceFileType::wav;
        case 12: return DeviceFileType::aiff;
        default: return std::nullopt;
    }
}

DeviceFileType deviceFileTypeForExtension(std::string_view extension) {
    const std::string e = toLower(extension);
    if (e == "mp3") return DeviceFileType::mp3;
    if (e == "m4a" || e == "mp4" || e == "aac") return DeviceFileType::m4a;
    if (e == "flac" || e == "fla") return DeviceFileType::flac;
    if (e == "wav" || e == "wave") return DeviceFileType::wav;
    if (e == "aif" || e == "aiff") return DeviceFileType::aiff;
    return DeviceFileType::unknown;
}

std::string DeviceTrack::fileName() const {
    const size_t slash = devicePath.rfind('/');
    return slash == std::string::npos ? devicePath : devicePath.substr(slash + 1);
}

namespace {

// Reads required and optional members, remembering the first failure.
struct RecordReader {
    const Json& json;
    std::optional<JsonError> error;

    const Json* member(const char* key, bool required) {
        if (!json.is_object()) {
            if (!error) error = JsonError::wrongType;
            return nullptr;
        }
        auto it = json.find(key);
        if (it == json.end() || it->is_null()) {
            if (required && !error) error = JsonError::missingKey;
            return nullptr;
        }
        return &*it;
    }
    void wrong() {
        if (!error) error = JsonError::wrongType;
    }
    std::optional<std::string> text(const char* key, bool required = true) {
        const Json* v = member(key, required);
        if (!v) return std::nullopt;
        if (!v->is_string()) return wrong(), std::nullopt;
        return v->get<std::string>();
    }
    std::optional<int64_t> integer(const char* key, bool required = true) {
        const Json* v = member(key, required);
        if (!v) return std::nullopt;
        if (v->is_number_integer() && !(v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT64_MAX)))
            return v->get<int64_t>();
        if (v->is_number_float()) {
            const double d = v->get<double>();
            if (std::isfinite(d) && d == std::floor(d) && d >= -9.2e18 && d <= 9.2e18) return int64_t(d);
        }
        return wrong(), std::nullopt;
    }
    std::optional<uint64_t> unsigned64(const char* key) {
        const Json* v = member(key, true);
        if (!v) return std::nullopt;
        if (v->is_number_unsigned()) return v->get<uint64_t>();
        if (auto i = integer(key); i && *i >= 0) return uint64_t(*i);
        return wrong(), std::nullopt;
    }
    std::optional<uint32_t> unsigned32(const char* key) {
        auto i = integer(key);
        if (!i) return std::nullopt;
        if (*i < 0 || *i > int64_t(UINT32_MAX)) return wrong(), std::nullopt;
        return uint32_t(*i);
    }
    std::optional<double> real(const char* key, bool required = true) {
        const Json* v = member(key, required);
        if (!v) return std::nullopt;
        if (!v->is_number()) return wrong(), std::nullopt;
        return v->get<double>();
    }
    std::optional<bool> boolean(const char* key, bool required = true) {
        const Json* v = member(key, required);
        if (!v) return std::nullopt;
        if (!v->is_boolean()) return wrong(), std::nullopt;
        return v->get<bool>();
    }
};

}  // namespace

Json toJson(const DeviceTrack& t) {
    Json j = Json::object();
    j["id"] = t.id;
    j["title"] = t.title;
    j["artist"] = t.artist;
    j["album"] = t.album;
    j["genre"] = t.genre;
    j["label"] = t.label;
    j["composer"] = t.composer;
    j["remixer"] = t.remixer;
    j["comment"] = t.comment;
    j["keyName"] = t.keyName;
    putOptional(j, "bpm", t.bpm);
    j["duration"] = t.duration;
    j["sampleRate"] = t.sampleRate;
    j["bitrate"] = t.bitrate;
    j["sampleDepth"] = t.sampleDepth;
    j["fileSize"] = t.fileSize;
    j["fileType"] = int(t.fileType);
    putOptional(j, "year", t.year);
    j["trackNumber"] = t.trackNumber;
    j["playCount"] = t.playCount;
    j["rating"] = t.rating;
    j["color"] = t.color;
    j["dateAdded"] = t.dateAdded;
    j["analyzeDate"] = t.analyzeDate;
    j["devicePath"] = t.devicePath;
    j["analysisPath"] = t.analysisPath;
    putOptional(j, "artworkPath", t.artworkPath);
    putOptional(j, "discNumber", t.discNumber);
    putOptional(j, "originalArtist", t.originalArtist);
    putOptional(j, "mixName", t.mixName);
    putOptional(j, "lyricist", t.lyricist);
    putOptional(j, "releaseDate", t.releaseDate);
    putOptional(j, "dateCreated", t.dateCreated);
    putOptional(j, "hotCueAutoLoad", t.hotCueAutoLoad);
    return j;
}

Json toJson(const DevicePlaylist& p) {
    Json j = Json::object();
    j["id"] = p.id;
    j["parentID"] = p.parentID;
    j["name"] = p.name;
    j["isFolder"] = p.isFolder;
    j["sortOrder"] = p.sortOrder;
    j["trackIDs"] = p.trackIDs;
    return j;
}

Json toJson(const DeviceLibrary& l) {
    Json j = Json::object();
    Json tracks = Json::array();
    for (const auto& t : l.tracks) tracks.push_back(toJson(t));
    Json playlists = Json::array();
    for (const auto& p : l.playlists) playlists.push_back(toJson(p));
    j["tracks"] = std::move(tracks);
    j["playlists"] = std::move(playlists);
    j["exportDate"] = l.exportDate;
    j["deviceName"] = l.deviceName;
    putOptional(j, "colorNames", l.colorNames);
    return j;
}

Result<DeviceTrack, JsonError> deviceTrackFromJson(const Json& json) {
    RecordReader r{json, std::nullopt};
    DeviceTrack t;
    auto take = [](auto& field, auto&& value) {
        if (value) field = std::move(*value);
    };
    take(t.id, r.unsigned32("id"));
    take(t.title, r.text("title"));
    take(t.artist, r.text("artist"));
    take(t.album, r.text("album"));
    take(t.genre, r.text("genre"));
    take(t.label, r.text("label"));
    take(t.composer, r.text("composer"));
    take(t.remixer, r.text("remixer"));
    take(t.comment, r.text("comment"));
    take(t.keyName, r.text("keyName"));
    t.bpm = r.real("bpm", false);
    take(t.duration, r.real("duration"));
    take(t.sampleRate, r.integer("sampleRate"));
    take(t.bitrate, r.integer("bitrate"));
    take(t.sampleDepth, r.integer("sampleDepth"));
    take(t.fileSize, r.unsigned64("fileSize"));
    if (auto raw = r.integer("fileType")) {
        if (auto type = deviceFileTypeFromRaw(*raw)) t.fileType = *type;
        else r.wrong();
    }
    t.year = r.integer("year", false);
    take(t.trackNumber, r.integer("trackNumber"));
    take(t.playCount, r.integer("playCount"));
    take(t.rating, r.integer("rating"));
    take(t.color, r.integer("color"));
    take(t.dateAdded, r.text("dateAdded"));
    take(t.analyzeDate, r.text("analyzeDate"));
    take(t.devicePath, r.text("devicePath"));
    take(t.analysisPath, r.text("analysisPath"));
    t.artworkPath = r.text("artworkPath", false);
    t.discNumber = r.integer("discNumber", false);
    t.originalArtist = r.text("originalArtist", false);
    t.mixName = r.text("mixName", false);
    t.lyricist = r.text("lyricist", false);
    t.releaseDate = r.text("releaseDate", false);
    t.dateCreated = r.text("dateCreated", false);
    t.hotCueAutoLoad = r.boolean("hotCueAutoLoad", false);
    if (r.error) return fail(*r.error);
    return t;
}

Result<DevicePlaylist, JsonError> devicePlaylistFromJson(const Json& json) {
    RecordReader r{json, std::nullopt};
    DevicePlaylist p;
    if (auto v = r.unsigned32("id")) p.id = *v;
    if (auto v = r.unsigned32("parentID")) p.parentID = *v;
    if (auto v = r.text("name")) p.name = *v;
    if (auto v = r.boolean("isFolder")) p.isFolder = *v;
    if (auto v = r.unsigned32("sortOrder")) p.sortOrder = *v;
    if (const Json* ids = r.member("trackIDs", true)) {
        if (!ids->is_array()) r.wrong();
        else
            for (const auto& id : *ids) {
                if (!id.is_number_unsigned() || id.get<uint64_t>() > UINT32_MAX) {
                    r.wrong();
                    break;
                }
                p.trackIDs.push_back(uint32_t(id.get<uint64_t>()));
            }
    }
    if (r.error) return fail(*r.error);
    return p;
}

Result<DeviceLibrary, JsonError> deviceLibraryFromJson(const Json& json) {
    RecordReader r{json, std::nullopt};
    DeviceLibrary l;
    if (const Json* tracks = r.member("tracks", true)) {
        if (!tracks->is_array()) return fail(JsonError::wrongType);
        l.tracks.reserve(tracks->size());
        for (const auto& t : *tracks) {
            auto track = deviceTrackFromJson(t);
            if (!track) return fail(track.error());
            l.tracks.push_back(std::move(*track));
        }
    }
    if (const Json* playlists = r.member("playlists", true)) {
        if (!playlists->is_array()) return fail(JsonError::wrongType);
        for (const auto& p : *playlists) {
            auto playlist = devicePlaylistFromJson(p);
            if (!playlist) return fail(playlist.error());
            l.playlists.push_back(std::move(*playlist));
        }
    }
    if (auto v = r.text("exportDate")) l.exportDate = *v;
    if (auto v = r.text("deviceName")) l.deviceName = *v;
    if (const Json* names = r.member("colorNames", false)) {
        std::vector<std::string> list;
        if (!names->is_array()) r.wrong();
        else
            for (const auto& n : *names) {
                if (!n.is_string()) {
                    r.wrong();
                    break;
                }
                list.push_back(n.get<std::string>());
            }
        l.colorNames = std::move(list);
    }
    if (r.error) return fail(*r.error);
    return l;
}

}  // namespace sorvane
