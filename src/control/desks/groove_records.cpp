#include "control/desks/groove_records.h"

#include <cmath>
#include <type_traits>

namespace sorvane {

namespace {

OrderedJson grooveSlotsJson(const GrooveSlots& entries) {
    OrderedJson list = OrderedJson::array();
    for (const auto& s : entries) list.push_back(s ? s->toJson() : OrderedJson(nullptr));
    return list;
}

// Eight slots from a list: extra entries are cut, missing ones empty, damaged ones dropped alone.
GrooveSlots grooveSlotsFrom(const Json& j) {
    GrooveSlots out{};
    if (!j.is_array()) return out;
    for (size_t i = 0; i < j.size() && i < out.size(); ++i) out[i] = GrooveSlotRecord::fromJson(j[i]);
    return out;
}

template <typename T>
void grooveField(const Json& j, const char* key, T& field) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean()) field = it->get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (it->is_string()) field = it->get<std::string>();
    } else if constexpr (std::is_same_v<T, int>) {
        if (it->is_number_integer()) {
            const auto v = it->get<int64_t>();
            if (v > -1000000 && v < 1000000) field = int(v);
        }
    } else {
        if (it->is_number()) field = it->get<T>();
    }
}

}  // namespace

bool GrooveSlotRecord::bareName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

OrderedJson GrooveSlotRecord::toJson() const {
    OrderedJson j;
    if (path) j["path"] = *path;
    if (factory) j["factory"] = *factory;
    j["title"] = title;
    OrderedJson b = OrderedJson::array();
    for (double x : beats) b.push_back(std::isfinite(x) ? x : 0.0);
    j["beats"] = std::move(b);
    j["gain"] = std::isfinite(gain) ? gain : 0.5f;
    return j;
}

std::optional<GrooveSlotRecord> GrooveSlotRecord::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    auto title = j.find("title"), beats = j.find("beats"), gain = j.find("gain");
    if (title == j.end() || !title->is_string() || beats == j.end() || !beats->is_array() || gain == j.end() ||
        !gain->is_number())
        return std::nullopt;
    GrooveSlotRecord s;
    s.title = title->get<std::string>();
    for (const auto& b : *beats) {
        if (!b.is_number()) return std::nullopt;
        s.beats.push_back(b.get<double>());
    }
    s.gain = gain->get<float>();
    if (auto p = j.find("path"); p != j.end()) {
        if (!p->is_string()) return std::nullopt;
        s.path = p->get<std::string>();
    }
    if (auto f = j.find("factory"); f != j.end()) {
        // The name is joined to the factory folder: anything but a bare name could leave it.
        if (!f->is_string() || !bareName(f->get<std::string>())) return std::nullopt;
        s.factory = f->get<std::string>();
    }
    return s;
}

OrderedJson GrooveSettingsRecord::toJson() const {
    OrderedJson j;
    j["enabled"] = enabled;
    j["shown"] = shown;
    j["loadLock"] = loadLock;
    j["showTitles"] = showTitles;
    j["captureSource"] = captureSource;
    j["captureLength"] = captureLength;
    if (captureFolder) j["captureFolder"] = *captureFolder;
    OrderedJson d = OrderedJson::array();
    for (const auto& deck : decks) {
        OrderedJson e;
        e["bank"] = deck.bank;
        e["multi"] = deck.multi;
        e["deckGain"] = std::isfinite(deck.deckGain) ? deck.deckGain : 0.5f;
        e["slots"] = grooveSlotsJson(deck.slotRecords);
        d.push_back(std::move(e));
    }
    j["decks"] = std::move(d);
    OrderedJson p = OrderedJson::array();
    for (const auto& preset : presets) {
        OrderedJson e;
        e["name"] = preset.name;
        e["slots"] = grooveSlotsJson(preset.slotRecords);
        p.push_back(std::move(e));
    }
    j["presets"] = std::move(p);
    return j;
}

std::string GrooveSettingsRecord::encode() const { return toJson().dump(); }

std::optional<GrooveSettingsRecord> GrooveSettingsRecord::decode(std::string_view bytes) {
    auto parsed = parseJson(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const Json& j = *parsed;
    GrooveSettingsRecord r;
    grooveField(j, "enabled", r.enabled);
    grooveField(j, "shown", r.shown);
    grooveField(j, "loadLock", r.loadLock);
    grooveField(j, "showTitles", r.showTitles);
    grooveField(j, "captureSource", r.captureSource);
    grooveField(j, "captureLength", r.captureLength);
    if (auto f = j.find("captureFolder"); f != j.end() && f->is_string()) r.captureFolder = f->get<std::string>();
    if (auto d = j.find("decks"); d != j.end() && d->is_array())
        for (size_t i = 0; i < d->size() && i < r.decks.size(); ++i) {
            const Json& e = (*d)[i];
            if (!e.is_object()) continue;
            GrooveDeckRecord& deck = r.decks[i];
            grooveField(e, "bank", deck.bank);
            grooveField(e, "multi", deck.multi);
            grooveField(e, "deckGain", deck.deckGain);
            if (auto s = e.find("slots"); s != e.end()) deck.slotRecords = grooveSlotsFrom(*s);
            deck.bank = deck.bank == 1 ? 1 : 0;
            if (!std::isfinite(deck.deckGain)) deck.deckGain = 0.5f;
        }
    if (auto p = j.find("presets"); p != j.end() && p->is_array())
        for (const Json& e : *p) {
            auto name = e.is_object() ? e.find("name") : e.end();
            if (!e.is_object() || name == e.end() || !name->is_string()) continue;
            GroovePresetRecord preset;
            preset.name = name->get<std::string>();
            if (auto s = e.find("slots"); s != e.end()) preset.slotRecords = grooveSlotsFrom(*s);
            r.presets.push_back(std::move(preset));
        }
    if (r.captureLength != 4 && r.captureLength != 8 && r.captureLength != 16 && r.captureLength != 32)
        r.captureLength = 4;
    if (r.captureSource != "drums" && r.captureSource != "original") r.captureSource = "drums";
    return r;
}

GrooveSettingsRecord GrooveSettingsRecord::load(const std::filesystem::path& folder, Loaded* loaded) {
    Loaded ignored;
    Loaded& out = loaded ? *loaded : ignored;
    out = {};
    const auto file = folder / "settings.json";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    auto text = readFile(file);
    if (text)
        if (auto r = decode(*text)) {
            out.status = Loaded::Status::read;
            return *r;
        }
    // Kept beside itself under a name no other file takes, so the next save cannot overwrite it.
    std::filesystem::path aside;
    for (int n = 1; n < 1000 && aside.empty(); ++n) {
        auto name = folder / ("settings.unreadable" + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".json");
        if (!std::filesystem::exists(name, ec) && !ec) aside = std::move(name);
    }
    if (aside.empty()) ec = std::make_error_code(std::errc::file_exists);
    else std::filesystem::rename(file, aside, ec);
    if (ec) {
        out.status = Loaded::Status::unreadable;
        out.detail = ec.message();
    } else {
        out.status = Loaded::Status::keptAside;
        out.detail = aside.string();
    }
    return {};
}

Status<FileError> GrooveSettingsRecord::save(const std::filesystem::path& folder) const {
    if (auto made = ensureDirectory(folder); !made) return made;
    return writeFileAtomically(folder / "settings.json", encode());
}

std::optional<std::vector<double>> GrooveGrid::beatTimes(double duration, double bpm, double firstBeat) {
    if (!std::isfinite(bpm) || bpm <= 0 || !std::isfinite(firstBeat) || !std::isfinite(duration)) return std::nullopt;
    const double interval = 60 / bpm;
    double t = firstBeat;
    if (t > 0) t -= interval * std::floor(t / interval);
    while (t - interval >= 0) t -= interval;  // the floor may leave one step from rounding
    std::vector<double> out;
    for (int i = 0; i < 35; ++i) {
        const double at = t + i * interval;
        if (!(at < duration)) break;
        out.push_back(at);
    }
    if (out.size() < 2) return std::nullopt;
    return out;
}

}  // namespace sorvane
