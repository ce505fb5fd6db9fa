#include "control/router/midi_learn.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <set>

#include "platform/paths.h"

namespace sorvane {

namespace {

using Kind = ControlKind;

constexpr const char* kNoFunction = "No function assigned";
constexpr uintmax_t kMaxMappingBytes = 4 << 20;

// The file's type words and their kinds; "JogIndicatorHiRes" reads as a jog indicator.
const std::map<std::string, Kind>& typeWords() {
    static const std::map<std::string, Kind> words = {
        {"Button", Kind::button},       {"Pad", Kind::pad},
        {"Rotary", Kind::rotary},       {"JogRotate", Kind::jogRotate},
        {"JogTouch", Kind::jogTouch},   {"Difference", Kind::difference},
        {"KnobSliderHiRes", Kind::hiRes}, {"KnobSlider", Kind::knob7},
        {"Slider", Kind::knob7},        {"RotaryAsKnob", Kind::rotaryAsKnob},
        {"RawValue", Kind::rawValue},   {"Indicator", Kind::indicator},
        {"IndicatorHiRes", Kind::indicatorHiRes}, {"JogIndicator", Kind::jogIndicator},
        {"JogIndicatorHiRes", Kind::jogIndicator}, {"Value", Kind::value}};
    return words;
}

std::optional<Kind> typeWord(const std::string& w) {
    auto it = typeWords().find(w);
    return it == typeWords().end() ? std::nullopt : std::optional(it->second);
}

const char* csvTypeOf(Kind k) {
    switch (k) {
    case Kind::button: return "Button";
    case Kind::pad: return "Pad";
    case Kind::rotary: return "Rotary";
    case Kind::jogRotate: return "JogRotate";
    case Kind::jogTouch: return "JogTouch";
    case Kind::difference: return "Difference";
    case Kind::hiRes: return "KnobSliderHiRes";
    case Kind::knob7: return "KnobSlider";
    case Kind::rotaryAsKnob: return "RotaryAsKnob";
    case Kind::rawValue: return "RawValue";
    case Kind::indicator: return "Indicator";
    case Kind::indicatorHiRes: return "IndicatorHiRes";
    case Kind::jogIndicator: return "JogIndicator";
    case Kind::value: return "Value";
    }
    return "RawValue";
}

MidiLearnType typeOf(Kind k) {
    switch (k) {
    case Kind::button: return MidiLearnType::button;
    case Kind::pad: return MidiLearnType::pad;
    case Kind::knob7: return MidiLearnType::knob7;
    case Kind::hiRes: return MidiLearnType::knob14;
    case Kind::rotary: return MidiLearnType::rotary;
    case Kind::value: return MidiLearnType::value;
    case Kind::indicator: return MidiLearnType::indicator;
    default: return MidiLearnType::fixed;  // kept by its type word
    }
}

// The kind a row's bindings take.
Kind kindOf(const MidiLearnRow& r) {
    switch (r.type) {
    case MidiLearnType::button:
    case MidiLearnType::buttonForPad: return Kind::button;
    case MidiLearnType::pad: return Kind::pad;
    case MidiLearnType::knob7: return Kind::knob7;
    case MidiLearnType::knob14: return Kind::hiRes;
    case MidiLearnType::rotary: return Kind::rotary;
    case MidiLearnType::value: return Kind::value;
    case MidiLearnType::indicator: return Kind::indicator;
    case MidiLearnType::fixed: return typeWord(r.csvType).value_or(Kind::knob7);
    }
    return Kind::button;
}

std::string typeName(const MidiLearnRow& r) {
    switch (r.type) {
    case MidiLearnType::button: case MidiLearnType::buttonForPad: return "Button";
    case MidiLearnType::pad: return "Pad";
    case MidiLearnType::knob7: return "KnobSlider";
    case MidiLearnType::knob14: return "KnobSliderHiRes";
    case MidiLearnType::rotary: return "Rotary";
    case MidiLearnType::indicator: return "Indicator";
    case MidiLearnType::value: return "Value";
    case MidiLearnType::fixed: return r.csvType;
    }
    return r.csvType;
}

std::string clean(std::string s) {
    for (char& c : s)
        if (c == ',' || c == '\r' || c == '\n') c = ' ';
    return s;
}

// A name as one cell that reads back as itself: "%XX" for the bytes the reader would take as a cell
// or line end, a comment or name line ('#', '@' first), an edge space, an escape ('%'), or text
// that is not UTF-8. Names the other software writes need none of this and are written as they are.
std::string mappingNameCell(const std::string& name) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    auto escape = [&](unsigned char c) {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 0xF];
    };
    for (size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        const bool edge = i == 0 || i + 1 == name.size();
        if (c < 0x20 || c == 0x7F || c == ',' || c == '%' || (i == 0 && (c == '#' || c == '@')) ||
            (edge && c == ' ')) {
            escape(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // A whole UTF-8 sequence stays, unless it is one of the line ends the reader knows.
        const size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool whole = n > 0 && i + n <= name.size();
        for (size_t k = 1; whole && k < n; ++k) whole = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
        const std::string_view seq = whole ? std::string_view(name).substr(i, n) : std::string_view();
        if (!whole || seq == "\xC2\x85" || seq == "\xE2\x80\xA8" || seq == "\xE2\x80\xA9") {
            escape(c);
            ++i;
            continue;
        }
        out += seq;
        i += n;
    }
    return out;
}

int mappingHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The name a cell holds: "%XX" escapes decoded; a '%' not followed by two hex digits is itself.
std::string mappingNameOf(const std::string& cell) {
    std::string out;
    for (size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] == '%' && i + 2 < cell.size() && mappingHexDigit(cell[i + 1]) >= 0 &&
            mappingHexDigit(cell[i + 2]) >= 0) {
            out += char(mappingHexDigit(cell[i + 1]) * 16 + mappingHexDigit(cell[i + 2]));
            i += 2;
        } else {
            out += cell[i];
        }
    }
    return out;
}

std::string trimmed(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

std::optional<uint16_t> address(const std::string& cell) {
    if (cell.size() != 4) return std::nullopt;
    unsigned v = 0;
    for (char c : cell) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 16 + unsigned(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10));
    }
    if (v < 0x8000 || v > 0xFEFF) return std::nullopt;
    return uint16_t(v);
}

std::optional<long long> wholeNumber(const std::string& cell) {
    std::string_view s = cell;
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::map<std::string, std::string> parseOptions(const std::string& cell) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    while (start <= cell.size()) {
        size_t end = cell.find(';', start);
        if (end == std::string::npos) end = cell.size();
        std::string_view item(cell.data() + start, end - start);
        while (!item.empty() && item.front() == '=') item.remove_prefix(1);
        const size_t eq = item.find('=');
        const std::string word = trimmed(item.substr(0, eq));
        const std::string value = eq == std::string_view::npos ? std::string() : trimmed(item.substr(eq + 1));
        if (!word.empty()) out[word] = value;
        start = end + 1;
    }
    return out;
}

bool validUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
        if (n == 4 || s.size() - i <= n) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

// Lines end at any newline character; empty lines are dropped.
std::vector<std::string> lines(const std::string& text) {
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
            continue;
        }
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            flush();
            ++i;
            continue;
        }
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            flush();
            i += 2;
            continue;
        }
        line += char(c);
    }
    flush();
    return out;
}

std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        out.push_back(trimmed(std::string_view(line).substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// The colour effect a CFX button's comment names: "Filter CFX On/Off" gives "Filter".
std::optional<std::string> colorEffectOf(const std::string& name, const std::string& comment) {
    if (name.size() != 6 || name.compare(0, 3, "CFX") != 0 || name.compare(4, 2, "On") != 0) return std::nullopt;
    const size_t at = comment.find(" On/Off");
    if (at == std::string::npos) return std::nullopt;
    std::string text = comment.substr(0, at);
    if (text.compare(0, 4, "CFX ") == 0) text.erase(0, 4);
    else if (text.size() >= 4 && text.compare(text.size() - 4, 4, " CFX") == 0) text.resize(text.size() - 4);
    else return std::nullopt;
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    return text;
}

bool containsNoFunction(const std::string& comment) {
    std::string lower = comment;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("no function assigned") != std::string::npos;
}

// One side of a data line: a whole address with per-deck channel offsets, or an address per deck.
std::vector<ControlBinding> expand(const std::string& control, Kind kind, const std::vector<std::string>& c,
                                   size_t at) {
    std::vector<ControlBinding> out;
    auto make = [&](std::optional<int64_t> deck, uint8_t status, uint8_t data1) {
        ControlBinding b;
        b.control = control;
        b.kind = kind;
        b.deck = deck;
        b.status = status;
        b.data1 = data1;
        out.push_back(std::move(b));
    };
    if (auto a = address(c[at])) {
        const uint8_t s = uint8_t(*a >> 8), d = uint8_t(*a & 0xFF);
        bool any = false;
        for (int deck = 1; deck <= 4; ++deck) {
            auto offset = wholeNumber(c[at + size_t(deck)]);
            if (!offset) continue;
            // An offset outside 0 to 255 is no channel offset: that deck has no binding.
            if (*offset < 0 || *offset > 255) {
                any = true;
                continue;
            }
            any = true;
            make(deck, uint8_t((s & 0xF0) | ((s + *offset) % 16)), d);
        }
        if (!any) make(std::nullopt, s, d);
        return out;
    }
    for (int deck = 1; deck <= 4; ++deck)
        if (auto a = address(c[at + size_t(deck)])) make(deck, uint8_t(*a >> 8), uint8_t(*a & 0xFF));
    return out;
}

}  // namespace

uint64_t MidiLearnRow::newID() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

std::string MidiLearnRow::hex(std::optional<uint16_t> code) {
    if (!code) return {};
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(*code));
    return buf;
}

std::vector<MidiLearnRow> MidiLearnMapping::rowsOf(const ControllerProfile& profile) {
    std::vector<MidiLearnRow> out;
    std::map<std::string, size_t> index;
    auto key = [](const ControlBinding& b) {
        return b.function() + "|" + b.control + "|" + std::to_string(b.deck.value_or(0));
    };
    auto row = [](const ControlBinding& b) {
        MidiLearnRow r;
        r.id = MidiLearnRow::newID();
        r.function = b.function();
        r.control = b.control;
        if (b.deck && *b.deck >= 1 && *b.deck <= 4) r.deck = int(*b.deck);
        r.csvType = csvTypeOf(b.kind);
        r.type = typeOf(b.kind);
        r.options = b.options.value_or(ControlBinding::Options{});
        // The file keeps "hardware only" in the comment, for an indicator row as for an input row.
        if (b.has("HardwareOnly")) r.comment = kNoFunction;
        return r;
    };
    for (const auto& b : profile.inputs) {
        MidiLearnRow r = row(b);
        r.midiIn = uint16_t(b.status * 256 + b.data1);
        index.emplace(key(b), out.size());
        out.push_back(std::move(r));
    }
    for (const auto& b : profile.outputs) {
        const uint16_t code = uint16_t(b.status * 256 + b.data1);
        if (auto it = index.find(key(b)); it != index.end() && !out[it->second].midiOut) {
            out[it->second].midiOut = code;
            if (const std::string* pr = b.option("Priority")) out[it->second].options["Priority"] = *pr;
            continue;
        }
        MidiLearnRow r = row(b);
        // A light without an input of its own is an indicator row unless its type word says more.
        if (r.type != MidiLearnType::fixed) {
            r.type = MidiLearnType::indicator;
            r.csvType = "Indicator";
        }
        r.midiOut = code;
        out.push_back(std::move(r));
    }
    return out;
}

ControllerProfile MidiLearnMapping::profile() const {
    ControllerProfile p;
    p.name = name;
    p.match = defaults ? defaults->match : std::vector<std::string>{name};
    if (defaults) {
        p.jogTicksPerRevolution = defaults->jogTicksPerRevolution;
        p.handshake = defaults->handshake;
        p.source = defaults->source;
        p.brand = defaults->brand;
    }
    for (const auto& r : rows) {
        ControlBinding b;
        b.control = r.control;
        b.action = r.function;
        if (r.deck) b.deck = *r.deck;
        if (!r.options.empty()) b.options = r.options;
        b.kind = kindOf(r);
        // A code below 0x80 (typed by hand) is no message of a control.
        if (r.midiIn && r.type != MidiLearnType::indicator && (*r.midiIn >> 8) >= 0x80) {
            ControlBinding in = b;
            in.status = uint8_t(*r.midiIn >> 8);
            in.data1 = uint8_t(*r.midiIn & 0xFF);
            p.inputs.push_back(std::move(in));
        }
        if (r.midiOut && (*r.midiOut >> 8) >= 0x80) {
            ControlBinding out = b;
            out.status = uint8_t(*r.midiOut >> 8);
            out.data1 = uint8_t(*r.midiOut & 0xFF);
            p.outputs.push_back(std::move(out));
        }
    }
    return p;
}

std::string MidiLearnMapping::csv() const {
    std::string out = "@file,1," + mappingNameCell(name) + ",,,,,,,,,,,,\r\n";
    out += "#name,function,type,input,deck1,deck2,deck3,deck4,output,deck1,deck2,deck3,deck4,option,comment\r\n";
    for (const auto& r : rows) {
        auto group = [&](std::optional<uint16_t> code) {
            std::string g;
            const std::string h = MidiLearnRow::hex(code);
            g += r.deck ? "" : h;
            for (int d = 1; d <= 4; ++d) g += "," + (r.deck == d ? h : std::string());
            return g;
        };
        std::string options;
        for (const auto& [k, v] : r.options) {
            if (k == "HardwareOnly") continue;
            if (!options.empty()) options += ";";
            options += v.empty() ? k : k + "=" + v;
        }
        out += mappingNameCell(r.function) + "," + mappingNameCell(r.control) + "," + typeName(r) + "," +
               group(r.midiIn) + "," + group(r.midiOut) + "," + clean(options) + "," + clean(r.comment) + "\r\n";
    }
    return out;
}

Status<FileError> MidiLearnMapping::write(const std::filesystem::path& file) const {
    if (auto made = ensureDirectory(file.parent_path()); !made) return made;
    return writeFileAtomically(file, csv());
}

Result<ControllerProfile, CratelineMappingImporter::Error> CratelineMappingImporter::importProfile(
    const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxMappingBytes) return fail(Error::unreadable);
    auto text = readFile(file);
    if (!text) return fail(Error::unreadable);
    if (!validUtf8(text.value())) return fail(Error::notText);

    ControllerProfile p;
    // KDC-FLX4.midi.csv names the profile KDC-FLX4.
    const std::string fileName = file.filename().string();
    p.name = fileName;
    for (int i = 0; i < 2; ++i)
        if (auto dot = p.name.rfind('.'); dot != std::string::npos && dot > 0) p.name.erase(dot);
    std::set<std::string> unsupported;
    std::map<std::string, int64_t> parameters;
    for (const auto& line : lines(text.value())) {
        std::vector<std::string> c = cells(line);
        if (c[0] == "@file" && c.size() >= 3 && !c[2].empty()) {
            p.name = mappingNameOf(c[2]);
            continue;
        }
        if (c.size() < 13 || c[0].empty() || c[0][0] == '#') continue;
        const bool hasComment = c.size() >= 15;
        c.resize(std::max<size_t>(c.size(), 15));
        const std::string function = mappingNameOf(c[0]);
        const std::string control = c[1].empty() ? function : mappingNameOf(c[1]);
        const std::string word = c[2].empty() ? "Button" : c[2];
        std::map<std::string, std::string> options = parseOptions(c[13]);
        if (word == "Parameter") {
            auto v = options.find("Value");
            const std::string value = v == options.end() ? std::string() : trimmed(v->second);
            const auto n = wholeNumber(value);
            parameters[function] = value.empty() ? -1 : n ? int64_t(*n) : 0;
            continue;
        }
        auto kind = typeWord(word);
        if (!kind) {
            unsupported.insert(word);
            continue;
        }
        if (hasComment && containsNoFunction(c[14])) options["HardwareOnly"] = "";
        if (hasComment && !options.count("Effect"))
            if (auto effect = colorEffectOf(c[0], c[14])) options["Effect"] = *effect;
        std::optional<ControlBinding::Options> bindingOptions;
        if (!options.empty()) bindingOptions = options;
        for (auto& b : expand(control, *kind, c, 3)) {
            b.options = bindingOptions;
            b.action = function;
            if (std::find(p.inputs.begin(), p.inputs.end(), b) == p.inputs.end()) p.inputs.push_back(std::move(b));
        }
        for (auto& b : expand(control, *kind, c, 8)) {
            b.options = bindingOptions;
            b.action = function;
            p.outputs.push_back(std::move(b));
        }
    }
    p.match = {p.name};
    p.source = std::string(sourcePrefix) + fileName;
    if (!unsupported.empty()) p.unsupported = std::vector<std::string>(unsupported.begin(), unsupported.end());
    if (!parameters.empty()) p.parameters = std::move(parameters);
    return p.withModelTraits();
}

std::filesystem::path MidiLearnStore::directory() { return paths::storeFolder("MidiMappings"); }

std::filesystem::path MidiLearnStore::url(const std::string& name) {
    std::string file = name;
    for (char& c : file)
        if (c == '/' || c == ':' || c == '\\') c = '_';
    return directory() / (file + ".midi.csv");
}

std::optional<MidiLearnMapping> MidiLearnStore::saved(const ControllerProfile& profile) {
    const auto file = url(profile.name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    auto imported = CratelineMappingImporter::importProfile(file);
    if (!imported) return std::nullopt;
    return MidiLearnMapping{profile.name, MidiLearnMapping::rowsOf(imported.value()), profile};
}

Status<FileError> MidiLearnStore::save(const MidiLearnMapping& mapping) { return mapping.write(url(mapping.name)); }

void MidiLearnStore::remove(const std::string& name) {
    std::error_code ec;
    std::filesystem::remove(url(name), ec);
}

}  // namespace sorvane
