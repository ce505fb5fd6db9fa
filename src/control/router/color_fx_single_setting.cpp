#include "control/router/color_fx_single_setting.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

#include "control/router/mapping_import.h"

namespace sorvane {

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string trimBlanks(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

// "CFX<n>On" with n read as a decimal whole number, sign allowed.
std::optional<int64_t> cfxButton(const std::string& name, bool oneDigit) {
    if (name.size() < 6 || name.compare(0, 3, "CFX") != 0 || name.compare(name.size() - 2, 2, "On") != 0)
        return std::nullopt;
    std::string_view digits(name.data() + 3, name.size() - 5);
    if (oneDigit) {
        if (digits.size() != 1 || digits[0] < '0' || digits[0] > '9') return std::nullopt;
        return digits[0] - '0';
    }
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    int64_t n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return n;
}

// Lines at every newline character; empty lines skipped.
std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    auto flush = [&] {
        if (!line.empty()) out.push_back(std::move(line));
        line.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            flush();
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            flush();
            ++i;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            flush();
            i += 2;
        } else {
            line += char(c);
        }
    }
    flush();
    return out;
}

ColorFxSingleSetting::Effects inOrder(const std::map<int64_t, ColorEffect>& byButton) {
    ColorFxSingleSetting::Effects out;
    for (const auto& [n, e] : byButton) out.push_back(e);
    return out;
}

constexpr int64_t kMaxCsvBytes = 4 << 20;

}  // namespace

const std::vector<std::string>& ColorFxSingleSetting::ownCfxButtonUnits() {
    static const std::vector<std::string> units = {"KDC-RX",  "KDC_RX 2IN2OUT", "KDC-RZ", "KDC-RZX",
                                                   "KXP-RX2", "KXP-RR",         "KDC-1000", "KDC-800",
                                                   "KXP-RX",  "KXP-R1",         "KXP-RX3",  "KDC-FLX10"};
    return units;
}

std::string ColorFxSingleSetting::cfxName(const std::string& name) {
    std::string s = trimBlanks(upper(name));
    if (s.compare(0, 11, "HALVORN DJ ") == 0) s.erase(0, 11);
    if (s.compare(0, 8, "HALVORN ") == 0) s.erase(0, 8);
    return s;
}

bool ColorFxSingleSetting::hasOwnCfxButtons(const std::optional<std::string>& name) {
    if (!name || name->empty()) return false;
    const auto& units = ownCfxButtonUnits();
    return std::find(units.begin(), units.end(), cfxName(*name)) != units.end();
}

std::string ColorFxSingleSetting::userKey(const std::optional<std::string>& name) {
    return hasOwnCfxButtons(name) ? *name : std::string();
}

std::optional<ColorEffect> ColorFxSingleSetting::effect(const std::string& name) {
    std::string s = upper(name);
    replaceAll(s, "ON/OFF", " ");
    replaceAll(s, "CFX", " ");
    replaceAll(s, "/", " ");
    replaceAll(s, "D-ECHO", "DUB ECHO");
    std::istringstream words(s);
    std::string joined;
    for (std::string w; words >> w;) joined += (joined.empty() ? "" : " ") + w;
    for (int i = 0; i < kColorEffectCount; ++i)
        if (joined == colorEffectName(ColorEffect(i))) return ColorEffect(i);
    return std::nullopt;
}

ColorFxSingleSetting::Effects ColorFxSingleSetting::defaultEffects(const std::optional<std::filesystem::path>& csv) {
    const Effects fallback{ColorEffect::filter};
    if (!csv) return fallback;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*csv, ec)) return fallback;
    const auto size = std::filesystem::file_size(*csv, ec);
    if (ec || size > uintmax_t(kMaxCsvBytes)) return fallback;
    std::ifstream in(*csv, std::ios::binary);
    if (!in) return fallback;
    std::stringstream text;
    text << in.rdbuf();
    std::map<int64_t, ColorEffect> byButton;
    for (const auto& line : textLines(text.str())) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            const size_t comma = line.find(',', start);
            fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (fields.size() < 15 || fields[1].find("+Shift") != std::string::npos) continue;
        auto n = cfxButton(fields[0], false);
        if (!n || *n < 1 || *n > 8 || byButton.count(*n)) continue;
        if (auto e = effect(fields[14])) byButton[*n] = *e;
    }
    return byButton.empty() ? fallback : inOrder(byButton);
}

ColorFxSingleSetting::Effects ColorFxSingleSetting::defaultEffects(const ControllerProfile* profile) {
    if (!profile) return {};
    std::map<int64_t, ColorEffect> byButton;
    for (const auto& b : profile->inputs) {
        if (!b.action) continue;
        auto n = cfxButton(*b.action, true);
        if (!n || *n < 1 || *n > 6 || byButton.count(*n)) continue;
        // The import names the button's effect under "Effect".
        const std::string* name = b.option("Effect");
        if (!name) continue;
        if (auto e = effect(*name)) byButton[*n] = *e;
    }
    return inOrder(byButton);
}

std::optional<std::filesystem::path> ColorFxSingleSetting::definitionURL(const std::optional<std::string>& source,
                                                                         const std::optional<std::string>& name,
                                                                         const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> candidates;
    const std::string prefix = CratelineMappingImporter::sourcePrefix;
    // A file name only: a source naming another folder stays inside the mapping folder.
    auto inside = [&](const std::string& file) -> std::optional<std::filesystem::path> {
        if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..") return std::nullopt;
        return directory / file;
    };
    if (source && source->compare(0, prefix.size(), prefix) == 0)
        if (auto p = inside(source->substr(prefix.size()))) candidates.push_back(*p);
    if (name && !name->empty())
        if (auto p = inside(*name + ".midi.csv")) candidates.push_back(*p);
    for (const auto& c : candidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(c, ec)) return c;
    }
    return std::nullopt;
}

std::string ColorFxSingleSetting::selectionKey(const std::string& unit) const {
    return std::to_string(int(mode)) + "|" + unit;
}

ColorFxSingleSetting::Effects ColorFxSingleSetting::userPreset(const std::string& unit, const Effects& defaults) const {
    if (auto it = user.find(unit); it != user.end()) {
        const size_t want = defaults.size() > 1 ? defaults.size() : 1;
        if (it->second.size() == want) return it->second;
    }
    Effects out = defaults.empty() ? Effects{ColorEffect::filter} : defaults;
    if (legacy) out[0] = *legacy;
    return out;
}

ColorFxSingleSetting::Effects ColorFxSingleSetting::buttons(const std::string& unit, const Effects& defaults) const {
    return mode == Mode::user ? userPreset(unit, defaults) : defaults;
}

int64_t ColorFxSingleSetting::selectedButton(const std::string& unit, const Effects& defaults) const {
    const Effects list = buttons(unit, defaults);
    auto it = selected.find(selectionKey(unit));
    const int64_t v = it == selected.end() ? 0 : it->second;
    if (list.empty()) return 0;
    return std::clamp<int64_t>(v, 0, int64_t(list.size()) - 1);
}

ColorEffect ColorFxSingleSetting::playing(const std::string& unit, const Effects& defaults) const {
    const Effects list = buttons(unit, defaults);
    if (list.empty()) return ColorEffect::filter;
    return list[size_t(selectedButton(unit, defaults))];
}

void ColorFxSingleSetting::select(int64_t index, const std::string& unit, const Effects& defaults) {
    if (index < 0 || index >= int64_t(buttons(unit, defaults).size())) return;
    selected[selectionKey(unit)] = index;
}

void ColorFxSingleSetting::setUser(ColorEffect effect, int64_t button, const std::string& unit, const Effects& defaults) {
    Effects preset = userPreset(unit, defaults);
    if (button < 0 || button >= int64_t(preset.size())) return;
    preset[size_t(button)] = effect;
    user[unit] = std::move(preset);
}

DefaultsDictionary ColorFxSingleSetting::persisted() const {
    DefaultsDictionary users, picks;
    for (const auto& [unit, effects] : user) {
        DefaultsArray list;
        for (ColorEffect e : effects) list.emplace_back(int64_t(e));
        users[unit] = std::move(list);
    }
    for (const auto& [key, index] : selected) picks[key] = index;
    return {{"mode", int64_t(mode)},
            {"user", std::move(users)},
            {"selected", std::move(picks)},
            {"legacy", legacy ? int64_t(*legacy) : int64_t(-1)}};
}

ColorFxSingleSetting::ColorFxSingleSetting(const std::optional<DefaultsDictionary>& stored,
                                           std::optional<ColorEffect> legacyArgument) {
    legacy = legacyArgument;
    if (!stored) return;
    if (const int64_t* m = dictionaryEntry<int64_t>(*stored, "mode"); m && *m == 1) mode = Mode::user;
    if (const auto* users = dictionaryEntry<DefaultsDictionary>(*stored, "user"))
        for (const auto& [unit, value] : *users) {
            const auto* list = std::get_if<DefaultsArray>(&value.v);
            if (!list || list->empty()) continue;
            Effects effects;
            for (const auto& v : *list) {
                const int64_t* raw = std::get_if<int64_t>(&v.v);
                if (!raw || *raw < 0 || *raw >= kColorEffectCount) {
                    effects.clear();
                    break;
                }
                effects.push_back(ColorEffect(*raw));
            }
            if (!effects.empty()) user[unit] = std::move(effects);
        }
    if (const auto* picks = dictionaryEntry<DefaultsDictionary>(*stored, "selected"))
        for (const auto& [key, value] : *picks)
            if (const int64_t* v = std::get_if<int64_t>(&value.v); v && *v >= 0 && *v <= 7) selected[key] = *v;
    if (const int64_t* l = dictionaryEntry<int64_t>(*stored, "legacy"))
        if (auto e = colorEffectFromRaw(*l >= 0 && *l < kColorEffectCount ? int(*l) : -1)) legacy = *e;
}

}  // namespace sorvane
