#include "model/browser/track_columns.h"

#include <algorithm>
#include <cmath>

#include "platform/defaults.h"
#include "platform/json.h"

namespace sorvane {

namespace {
using C = LibraryColumn;
constexpr std::array<TrackColumn, TrackColumns::count> kColumns = {{
    {"position", "library.col.position", std::nullopt, true, true},
    {"title", "library.col.title", C::title, true, true},
    {"artist", "library.col.artist", C::artist, true, true},
    {"album", "library.col.album", C::album, true, true},
    {"genre", "library.col.genre", C::genre, true, true},
    {"bpm", "library.col.bpm", C::bpm, true, true},
    {"key", "library.col.key", C::key, true, true},
    {"time", "library.col.time", C::time, true, true},
    {"rating", "library.col.rating", C::rating, true, true},
    {"added", "library.col.added", C::added, true, true},
    {"comment", "library.col.comment", C::comment, true, false},
    {"mytag", "library.col.myTag", C::myTag, true, false},
    {"color", "library.col.color", C::color, true, false},
    {"label", "library.col.label", C::label, true, false},
    {"composer", "library.col.composer", C::composer, true, false},
    {"remixer", "library.col.remixer", C::remixer, true, false},
    {"year", "library.col.year", C::year, true, false},
    {"playcount", "library.col.playCount", C::playCount, true, false},
    {"filename", "library.col.fileName", C::fileName, true, false},
    {"preview", "library.col.preview", std::nullopt, false, false},
    {"tracknumber", "library.col.trackNumber", C::trackNumber, true, false},
    {"albumartist", "library.col.albumArtist", C::albumArtist, true, false},
    {"originalartist", "library.col.originalArtist", C::originalArtist, true, false},
    {"mixname", "library.col.mixName", C::mixName, true, false},
    {"lyricist", "library.col.lyricist", C::lyricist, true, false},
    {"grouping", "library.col.grouping", C::grouping, true, false},
    {"releasedate", "library.col.releaseDate", C::releaseDate, true, false},
    {"datecreated", "library.col.dateCreated", C::dateCreated, true, false},
    {"discnumber", "library.col.discNumber", C::discNumber, true, false},
    {"bitrate", "library.col.bitrate", C::bitrate, true, false},
    {"samplerate", "library.col.sampleRate", C::sampleRate, true, false},
    {"bitdepth", "library.col.bitDepth", C::bitDepth, true, false},
    {"filetype", "library.col.fileType", C::fileType, true, false},
    {"filesize", "library.col.fileSize", C::fileSize, true, false},
    {"location", "library.col.location", C::location, true, false},
    {"artwork", "library.col.artwork", std::nullopt, false, false},
    {"hotcue", "library.col.hotCue", C::hotCue, true, false},
}};

std::string_view visibilityName(ColumnLayout::Visibility v) {
    return v == ColumnLayout::Visibility::visible ? "visible" : v == ColumnLayout::Visibility::hidden ? "hidden"
                                                                                                       : "automatic";
}
}  // namespace

const std::array<TrackColumn, TrackColumns::count>& TrackColumns::all() { return kColumns; }

const TrackColumn* TrackColumns::find(std::string_view id) {
    for (const auto& c : kColumns)
        if (c.id == id) return &c;
    return nullptr;
}

int TrackColumns::minimumRowHeight(double fontHeight, int lineSpacePixels) {
    if (!std::isfinite(fontHeight)) fontHeight = 12;
    const double h = std::clamp(fontHeight, 1.0, 200.0) * 1.25;
    return int(std::trunc(h)) + std::clamp(lineSpacePixels, 0, 100);
}

bool TrackColumns::editsInPlace(std::string_view id) {
    static constexpr std::string_view ids[] = {"title",    "artist",      "album",          "genre",   "comment",
                                               "label",    "composer",    "remixer",        "year",    "playcount",
                                               "albumartist", "originalartist", "mixname", "lyricist", "discnumber"};
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

std::string TrackColumns::myTagText(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());  // bytes of UTF-8 sort as code points
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

ColumnLayout::Visibility ColumnLayout::visibilityOf(std::string_view id) const {
    auto it = visibility.find(std::string(id));
    return it == visibility.end() ? Visibility::automatic : it->second;
}

bool ColumnLayout::isShown(const TrackColumn& column) const {
    switch (visibilityOf(column.id)) {
        case Visibility::visible: return true;
        case Visibility::hidden: return false;
        case Visibility::automatic: break;
    }
    return column.shownByDefault;
}

std::vector<std::string> ColumnLayout::displayOrder() const {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& id : order)
        if (TrackColumns::find(id) && seen.insert(id).second) out.push_back(id);
    for (const auto& c : kColumns)
        if (seen.insert(std::string(c.id)).second) out.emplace_back(c.id);
    return out;
}

std::optional<std::string> ColumnLayout::encode() const {
    Json j = Json::object();
    j["order"] = order;
    Json vis = Json::object();
    for (const auto& [id, v] : visibility)
        if (v != Visibility::automatic) vis[id] = std::string(visibilityName(v));
    j["visibility"] = vis;
    Json w = Json::object();
    for (const auto& [id, width] : widths)
        if (std::isfinite(width)) w[id] = width;
    j["widths"] = w;
    auto text = writeJson(j);
    if (!text) return std::nullopt;
    return *text;
}

std::optional<ColumnLayout> ColumnLayout::decode(std::string_view text) {
    auto parsed = parseJson(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const Json& j = *parsed;
    ColumnLayout out;
    if (auto it = j.find("order"); it != j.end()) {
        if (!it->is_array()) return std::nullopt;
        for (const auto& id : *it) {
            if (!id.is_string()) return std::nullopt;
            out.order.push_back(id.get<std::string>());
        }
    }
    if (auto it = j.find("visibility"); it != j.end()) {
        if (!it->is_object()) return std::nullopt;
        for (const auto& [id, v] : it->items()) {
            if (!v.is_string()) return std::nullopt;
            const auto s = v.get<std::string>();
            if (s == "visible") out.visibility[id] = Visibility::visible;
            else if (s == "hidden") out.visibility[id] = Visibility::hidden;
            else if (s != "automatic") return std::nullopt;
        }
    }
    if (auto it = j.find("widths"); it != j.end()) {
        if (!it->is_object()) return std::nullopt;
        for (const auto& [id, v] : it->items()) {
            if (!v.is_number()) return std::nullopt;
            const double w = v.get<double>();
            if (std::isfinite(w) && w > 0 && w < 10000) out.widths[id] = w;
        }
    }
    return out;
}

ColumnLayout ColumnLayout::saved(const Defaults& defaults) {
    const auto data = defaults.dataValue(std::string(defaultsKey));
    if (!data) return {};
    return fromJSON(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

void ColumnLayout::save(Defaults& defaults) const {
    const std::string text = toJSON();
    defaults.set(std::string(defaultsKey), DefaultsData(text.begin(), text.end()));
}

std::set<std::string> ColumnLayout::hiddenColumnIDs(const ColumnLayout& layout) {
    std::set<std::string> out;
    for (size_t i = 0; i < 10; ++i)
        if (layout.visibilityOf(kColumns[i].id) == Visibility::hidden) out.emplace(kColumns[i].id);
    if (layout.visibilityOf("tracknumber") != Visibility::visible) out.emplace("tracknumber");
    return out;
}

}  // namespace sorvane
