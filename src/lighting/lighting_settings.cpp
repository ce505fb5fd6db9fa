#include "lighting/lighting_settings.h"

#include <cmath>

#include "platform/atomic_file.h"
#include "platform/json.h"

namespace sorvane {

std::optional<LightingBank> lightingBank(int64_t raw) {
    return raw >= 1 && raw <= 8 ? std::optional<LightingBank>(LightingBank(raw)) : std::nullopt;
}

std::optional<LightingMood> lightingMood(int64_t raw) {
    return raw >= 1 && raw <= 3 ? std::optional<LightingMood>(LightingMood(raw)) : std::nullopt;
}

std::optional<LightingColour> lightingColour(int64_t raw) {
    if ((raw >= 1 && raw <= 7) || raw == 101) return LightingColour(raw);
    return std::nullopt;
}

RGB lightingColourRGB(LightingColour colour, RGB user) {
    switch (colour) {
    case LightingColour::red: return {1, 0, 0};
    case LightingColour::green: return {0, 1, 0};
    case LightingColour::blue: return {0, 0, 1};
    case LightingColour::magenta: return {1, 0, 1};
    case LightingColour::yellow: return {1, 1, 0};
    case LightingColour::cyan: return {0, 1, 1};
    case LightingColour::white: return {1, 1, 1};
    case LightingColour::user: return user;
    }
    return user;
}

namespace {

Json rgbJson(const RGB& c) { return Json{{"r", c.r}, {"g", c.g}, {"b", c.b}}; }

std::optional<RGB> rgbFrom(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    RGB c;
    for (auto [key, field] : {std::pair{"r", &c.r}, std::pair{"g", &c.g}, std::pair{"b", &c.b}}) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_number()) return std::nullopt;
        *field = it->get<double>();
    }
    return c;
}

// A reader that stops at the first missing or mistyped entry.
struct Reader {
    const Json& j;
    bool ok = true;

    const Json* at(const char* key) {
        auto it = j.find(key);
        if (it == j.end()) ok = false;
        return ok ? &*it : nullptr;
    }
    // An optional entry: missing or null is none.
    const Json* optional(const char* key) {
        auto it = j.find(key);
        return it == j.end() || it->is_null() ? nullptr : &*it;
    }
    void flag(const char* key, bool& out) {
        if (const Json* v = at(key); v && v->is_boolean()) out = v->get<bool>();
        else ok = false;
    }
    void number(const char* key, double& out) {
        if (const Json* v = at(key); v && v->is_number()) out = v->get<double>();
        else ok = false;
    }
    std::optional<int64_t> integer(const Json* v) {
        if (!v || !v->is_number_integer()) return std::nullopt;
        return v->get<int64_t>();
    }
    void integer(const char* key, int64_t& out) {
        if (auto n = integer(at(key))) out = *n;
        else ok = false;
    }
    template <class T, class F>
    void raw(const char* key, T& out, F from) {
        auto n = integer(at(key));
        auto v = n ? from(*n) : std::nullopt;
        if (v) out = *v;
        else ok = false;
    }
    template <class T, class F>
    void optionalRaw(const char* key, std::optional<T>& out, F from) {
        if (const Json* v = optional(key)) {
            auto n = integer(v);
            out = n ? from(*n) : std::nullopt;
            if (!out) ok = false;
        }
    }
};

}  // namespace

Json LightingSettings::toJson() const {
    Json o = Json::object();
    o["enabled"] = enabled;
    o["target"] = target.deck ? Json{{"deck", Json{{"_0", *target.deck}}}} : Json{{"auto", Json::object()}};
    o["prioritizeMaster"] = prioritizeMaster;
    o["decks34"] = decks34;
    o["delayMs"] = delayMs;
    o["masterDimmer"] = masterDimmer;
    o["frameRate"] = frameRate;
    o["ambientAutoStart"] = ambientAutoStart;
    o["ambient"] = ambient;
    o["ambientScene"] = ambientScene;
    o["ambientBPM"] = ambientBPM;
    if (bank) o["bank"] = int(*bank);
    if (mood) o["mood"] = int(*mood);
    if (colour) o["colour"] = rgbJson(*colour);
    if (colourChoice) o["colourChoice"] = int(*colourChoice);
    if (userColour) o["userColour"] = rgbJson(*userColour);
    o["strobe"] = int(strobe);
    o["blackout"] = blackout;
    o["defaultBank"] = int(defaultBank);
    o["defaultMood"] = int(defaultMood);
    o["defaultPhase"] = defaultPhase;
    o["directOn"] = Json(std::vector<int64_t>(directOn.begin(), directOn.end()));
    Json knobs = Json::object();
    for (auto [button, level] : directKnob) knobs[std::to_string(button)] = int(level);
    o["directKnob"] = knobs;
    if (playWithoutMusic) o["playWithoutMusic"] = *playWithoutMusic;
    if (quantize) o["quantize"] = *quantize;
    return o;
}

std::optional<LightingSettings> LightingSettings::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    LightingSettings s;
    Reader r{j};
    r.flag("enabled", s.enabled);
    if (const Json* t = r.at("target")) {
        // Exactly one of "auto" and "deck"; "deck" needs its "_0".
        const bool hasAuto = t->is_object() && t->contains("auto"), hasDeck = t->is_object() && t->contains("deck");
        if (hasAuto == hasDeck) r.ok = false;
        else if (hasDeck) {
            const Json& d = (*t)["deck"];
            auto n = d.is_object() && d.contains("_0") ? r.integer(&d["_0"]) : std::nullopt;
            if (n) s.target.deck = *n;
            else r.ok = false;
        }
    }
    r.flag("prioritizeMaster", s.prioritizeMaster);
    r.flag("decks34", s.decks34);
    r.number("delayMs", s.delayMs);
    r.number("masterDimmer", s.masterDimmer);
    r.number("frameRate", s.frameRate);
    r.flag("ambientAutoStart", s.ambientAutoStart);
    r.flag("ambient", s.ambient);
    r.integer("ambientScene", s.ambientScene);
    r.number("ambientBPM", s.ambientBPM);
    r.optionalRaw("bank", s.bank, lightingBank);
    r.optionalRaw("mood", s.mood, lightingMood);
    if (const Json* v = r.optional("colour")) {
        s.colour = rgbFrom(*v);
        if (!s.colour) r.ok = false;
    }
    r.optionalRaw("colourChoice", s.colourChoice, lightingColour);
    if (const Json* v = r.optional("userColour")) {
        s.userColour = rgbFrom(*v);
        if (!s.userColour) r.ok = false;
    }
    r.raw("strobe", s.strobe, [](int64_t n) {
        return n >= 0 && n <= 4 ? std::optional<StrobeOverride>(StrobeOverride(n)) : std::nullopt;
    });
    r.flag("blackout", s.blackout);
    r.raw("defaultBank", s.defaultBank, lightingBank);
    r.raw("defaultMood", s.defaultMood, lightingMood);
    r.integer("defaultPhase", s.defaultPhase);
    if (const Json* v = r.at("directOn")) {
        if (!v->is_array()) r.ok = false;
        else
            for (const Json& e : *v) {
                if (auto n = r.integer(&e)) s.directOn.insert(*n);
                else r.ok = false;
            }
    }
    if (const Json* v = r.at("directKnob")) {
        if (!v->is_object()) r.ok = false;
        else
            for (auto it = v->begin(); it != v->end(); ++it) {
                auto button = parseInt(it.key());
                auto level = r.integer(&it.value());
                if (button && level && *level >= 0 && *level <= 255) s.directKnob[*button] = uint8_t(*level);
                else r.ok = false;
            }
    }
    if (const Json* v = r.optional("playWithoutMusic")) {
        if (v->is_boolean()) s.playWithoutMusic = v->get<bool>();
        else r.ok = false;
    }
    if (const Json* v = r.optional("quantize")) {
        if (v->is_boolean()) s.quantize = v->get<bool>();
        else r.ok = false;
    }
    if (!r.ok) return std::nullopt;
    return s;
}

std::optional<LightingSetup> LightingSetup::load(const std::filesystem::path& file) {
    auto text = readFile(file);
    if (!text) return std::nullopt;
    auto json = parseJson(text.value());
    if (!json || !json->is_object()) return std::nullopt;
    const Json& j = *json;
    auto settings = j.contains("settings") ? LightingSettings::fromJson(j["settings"]) : std::nullopt;
    if (!settings) return std::nullopt;
    LightingSetup s;
    s.settings = *settings;
    for (auto [key, field] : {std::pair{"interface", &s.interface}, std::pair{"artNetHost", &s.artNetHost},
                              std::pair{"serialPath", &s.serialPath}}) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        *field = it->get<std::string>();
    }
    if (auto it = j.find("kpl"); it != j.end() && !it->is_null()) {
        if (!it->is_object()) return std::nullopt;
        s.kpl = std::make_shared<const Json>(*it);
    }
    if (auto it = j.find("followLink"); it != j.end() && !it->is_null()) {
        if (!it->is_boolean()) return std::nullopt;
        s.followLink = it->get<bool>();
    }
    return s;
}

void LightingSetup::save(const std::filesystem::path& file) const {
    Json o{{"settings", settings.toJson()}, {"interface", interface}, {"artNetHost", artNetHost},
           {"serialPath", serialPath}};
    if (kpl) o["kpl"] = *kpl;
    if (followLink) o["followLink"] = *followLink;
    auto text = writeJson(o);
    if (!text) return;  // a non-finite number: nothing is written
    (void)ensureDirectory(file.parent_path());
    (void)writeFileAtomically(file, *text);
}

}  // namespace sorvane
