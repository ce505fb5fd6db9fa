#include "model/features/dvs_model.h"

#include "platform/defaults.h"
#include "platform/json.h"

namespace sorvane {

namespace {

constexpr const char* kKey = "dvs";

bool remembers(DVSMode m) { return m == DVSMode::relative || m == DVSMode::absolute; }

std::optional<std::vector<DVSMode>> modeList(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_array()) return std::nullopt;
    std::vector<DVSMode> out;
    for (const Json& v : *it) {
        if (!v.is_number_integer()) return std::nullopt;
        const int64_t n = v.get<int64_t>();
        if (n < 0 || n > 3) return std::nullopt;
        out.push_back(DVSMode(n));
    }
    return out;
}

// Padded with the filler or cut to four entries.
DVSModel::Modes fitted(const std::vector<DVSMode>& list, DVSMode filler) {
    DVSModel::Modes out;
    out.fill(filler);
    for (size_t i = 0; i < out.size() && i < list.size(); ++i) out[i] = list[i];
    return out;
}

// Whether the stored record holds every required entry with its type; reading is all or nothing.
bool readable(const Json& o) {
    auto is = [&](const char* key, auto test) {
        auto it = o.find(key);
        return it != o.end() && test(*it);
    };
    auto intArray = [](const Json& v) {
        if (!v.is_array()) return false;
        for (const Json& e : v)
            if (!e.is_number_integer()) return false;
        return true;
    };
    auto calibrations = [](const Json& v) {
        if (!v.is_array()) return false;
        for (const Json& e : v)
            for (const char* k : {"lrBalanceDB", "paBalanceDegrees", "noiseLevel"})
                if (!e.is_object() || !e.contains(k) || !e[k].is_number()) return false;
        return true;
    };
    const bool hardware = is("hardware", [](const Json& v) {
        return v.is_number_integer() && (v.get<int64_t>() == 0 || v.get<int64_t>() == 1);
    });
    return o.is_object() && is("enabled", [](const Json& v) { return v.is_boolean(); }) &&
           is("deviceName", [](const Json& v) { return v.is_string(); }) && is("pairs", intArray) &&
           modeList(o, "modes") && hardware && is("rpm45", [](const Json& v) { return v.is_boolean(); }) &&
           is("leadInSongHead", [](const Json& v) { return v.is_boolean(); }) && is("calibrations", calibrations) &&
           (!o.contains("savedModes") || modeList(o, "savedModes"));
}

}  // namespace

DVSModel::DVSModel(Defaults& defaults) : defaults_(defaults) {}
DVSModel::~DVSModel() = default;

void DVSModel::attach() {
    auto data = defaults_.dataValue(kKey);
    if (!data) return;
    auto json = parseJson(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    if (!json || !readable(*json)) return;
    stored_ = std::make_unique<Json>(*json);
    loading_ = true;
    enabled_ = (*json)["enabled"].get<bool>();
    deviceName_ = (*json)["deviceName"].get<std::string>();
    // Four entries, missing ones none; a number that is no channel is none.
    pairs_ = Pairs{};
    const Json& pairs = (*json)["pairs"];
    for (size_t i = 0; i < pairs.size() && i < pairs_.size(); ++i) {
        const int64_t v = pairs[i].get<int64_t>();
        pairs_[i] = v >= 1 && v <= 64 ? int(v) : 0;
    }
    std::vector<DVSMode> modes = *modeList(*json, "modes");
    for (auto& m : modes)
        if (m == DVSMode::through) m = DVSMode::internalMode;
    modes_ = fitted(modes, DVSMode::internalMode);
    modesChanged();
    if (auto saved = modeList(*json, "savedModes")) {
        for (auto& m : *saved)
            if (!remembers(m)) m = DVSMode::relative;
        savedModes_ = fitted(*saved, DVSMode::relative);
    }
    loading_ = false;
}

void DVSModel::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    save();
}

void DVSModel::setDeviceName(const std::string& name) {
    if (name == deviceName_) return;
    deviceName_ = name;
    save();
}

void DVSModel::setPairs(const Pairs& pairs) {
    Pairs fitted{};
    for (size_t i = 0; i < pairs.size(); ++i) fitted[i] = pairs[i] >= 1 && pairs[i] <= 64 ? pairs[i] : 0;
    if (fitted == pairs_) return;
    pairs_ = fitted;
    save();
}

void DVSModel::setMode(int deck, DVSMode mode) {
    if (deck < 1 || deck > deckCount) return;
    modes_[size_t(deck - 1)] = mode;
    modesChanged();
}

void DVSModel::toggleInternal(int deck) {
    if (!enabled_ || deck < 1 || deck > deckCount) return;
    const size_t i = size_t(deck - 1);
    if (modes_[i] != DVSMode::internalMode) setMode(deck, DVSMode::internalMode);
    else setMode(deck, savedModes_[i] == DVSMode::absolute ? DVSMode::absolute : DVSMode::relative);
}

void DVSModel::cycleMode(int deck) {
    if (deck < 1 || deck > deckCount) return;
    setMode(deck, DVSMode((int(modes_[size_t(deck - 1)]) + 1) % 4));
}

void DVSModel::modesChanged() {
    for (size_t i = 0; i < modes_.size(); ++i) {
        if (remembers(modes_[i])) savedModes_[i] = modes_[i];
        if (modes_[i] != DVSMode::through) keptModes_[i] = modes_[i];
    }
    save();
}

void DVSModel::save() {
    if (loading_) return;
    Json o = stored_ ? *stored_ : Json::object();
    auto ints = [](const Modes& m) {
        Json a = Json::array();
        for (DVSMode v : m) a.push_back(int(v));
        return a;
    };
    // The parts not built yet keep their stored entries, or their defaults.
    o["deviceName"] = deviceName_;
    o["pairs"] = Json::array({pairs_[0], pairs_[1], pairs_[2], pairs_[3]});
    if (!o.contains("hardware")) o["hardware"] = 0;
    if (!o.contains("rpm45")) o["rpm45"] = false;
    if (!o.contains("leadInSongHead")) o["leadInSongHead"] = false;
    if (!o.contains("calibrations")) {
        Json c = Json::array();
        for (int i = 0; i < deckCount; ++i)
            c.push_back(Json{{"lrBalanceDB", 0}, {"paBalanceDegrees", 0}, {"noiseLevel", 0.5}});
        o["calibrations"] = c;
    }
    o["enabled"] = enabled_;
    o["modes"] = ints(keptModes_);
    o["savedModes"] = ints(savedModes_);
    auto text = writeJson(o);
    if (!text) return;
    defaults_.set(kKey, DefaultsData(text->begin(), text->end()));
    stored_ = std::make_unique<Json>(std::move(o));
}

}  // namespace sorvane
