#include "platform/strings.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/json.h"
#include "platform/log.h"

namespace sorvane {

namespace detail {
extern const unsigned char kEnglishStrings[];
extern const std::size_t kEnglishStringsSize;
}  // namespace detail

namespace {

struct Table {
    std::unordered_map<std::string, std::string> texts;
};

const Table& table() {
    static const Table t = [] {
        Table t;
        std::string_view raw(reinterpret_cast<const char*>(detail::kEnglishStrings), detail::kEnglishStringsSize);
        auto parsed = parseJson(raw);
        if (!parsed || !parsed->is_object()) {
            log::error("strings", "the English strings table is not a JSON object");
            return t;
        }
        for (auto it = parsed->begin(); it != parsed->end(); ++it)
            if (it.value().is_string()) t.texts.emplace(it.key(), it.value().get<std::string>());
        return t;
    }();
    return t;
}

// ---------------------------------------------------------------------------------------------
// Formatting

struct Spec {
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int width = 0;
    int precision = -1;
    enum class Length { none, h, hh, l, ll } length = Length::none;
    char conversion = 0;
};

int64_t asInteger(const FormatArg& a) {
    if (auto* i = std::get_if<int64_t>(&a)) return *i;
    if (auto* d = std::get_if<double>(&a)) {
        if (std::isnan(*d)) return 0;
        if (*d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
        if (*d < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(*d);
    }
    const auto& s = std::get<std::string>(a);
    auto v = parseInt(s);
    return v ? *v : 0;
}

double asDouble(const FormatArg& a) {
    if (auto* d = std::get_if<double>(&a)) return *d;
    if (auto* i = std::get_if<int64_t>(&a)) return double(*i);
    auto v = parseDouble(std::get<std::string>(a));
    return v ? *v : 0.0;
}

std::string asText(const FormatArg& a) {
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    if (auto* i = std::get_if<int64_t>(&a)) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, *i);
        return std::string(buf, r.ptr);
    }
    return formatShortest(std::get<double>(a));
}

std::string unsignedText(uint64_t v, int base, bool upper) {
    char buf[72];
    auto r = std::to_chars(buf, buf + sizeof buf, v, base);
    std::string s(buf, r.ptr);
    if (upper)
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string floatText(double v, const Spec& spec) {
    if (!std::isfinite(v)) {
        std::string s = std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
        if (spec.conversion == 'F' || spec.conversion == 'E' || spec.conversion == 'G')
            for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    int precision = spec.precision < 0 ? 6 : spec.precision;
    std::chars_format fmt = std::chars_format::fixed;
    char c = spec.conversion;
    if (c == 'e' || c == 'E') fmt = std::chars_format::scientific;
    if (c == 'g' || c == 'G') fmt = std::chars_format::general;
    if (c == 'a' || c == 'A') fmt = std::chars_format::hex;
    std::string buf(size_t(precision) + 400, '\0');
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, fmt, precision);
    if (r.ec != std::errc()) return formatShortest(v);
    buf.resize(size_t(r.ptr - buf.data()));
    if (c == 'a' || c == 'A') buf.insert(buf[0] == '-' ? 1 : 0, "0x");
    if (c == 'E' || c == 'G' || c == 'A')
        for (char& ch : buf) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return buf;
}

// Applies sign flags and width to a formatted number or text.
std::string pad(std::string body, const Spec& spec, bool numeric) {
    if (numeric && !body.empty() && body[0] != '-') {
        if (spec.plus) body.insert(body.begin(), '+');
        else if (spec.space) body.insert(body.begin(), ' ');
    }
    // Width counts characters as printf counts bytes; texts are measured in code points so that
    // accented names line up.
    size_t length = 0;
    for (unsigned char c : body) length += (c & 0xC0) != 0x80;
    if (spec.width <= 0 || length >= size_t(spec.width)) return body;
    size_t fill = size_t(spec.width) - length;
    if (spec.left) return body + std::string(fill, ' ');
    if (spec.zero && numeric) {
        size_t at = (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
        body.insert(at, fill, '0');
        return body;
    }
    return std::string(fill, ' ') + body;
}

std::string formatOne(const Spec& spec, const FormatArg* arg) {
    if (!arg) return {};
    switch (spec.conversion) {
        case '@':
        case 's': {
            std::string s = asText(*arg);
            if (spec.precision >= 0 && spec.conversion == 's' && size_t(spec.precision) < s.size()) {
                // A byte limit, as printf's, that never cuts a character in two.
                size_t cut = size_t(spec.precision);
                while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
                s.resize(cut);
            }
            return pad(s, spec, false);
        }
        case 'd':
        case 'i': {
            // Integers are 64-bit whatever the length modifier: no value is cut to 32 bits.
            int64_t v = asInteger(*arg);
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, v);
            return pad(std::string(buf, r.ptr), spec, true);
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            uint64_t v = uint64_t(asInteger(*arg));
            int base = spec.conversion == 'o' ? 8 : (spec.conversion == 'u' ? 10 : 16);
            std::string s = unsignedText(v, base, spec.conversion == 'X');
            if (spec.alt && v != 0 && base == 16) s = (spec.conversion == 'X' ? "0X" : "0x") + s;
            Spec unsignedSpec = spec;
            unsignedSpec.plus = unsignedSpec.space = false;
            return pad(s, unsignedSpec, true);
        }
        case 'c': {
            int64_t v = asInteger(*arg);
            if (v <= 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return pad("", spec, false);
            std::string s;
            uint32_t cp = uint32_t(v);
            if (cp < 0x80) s += char(cp);
            else if (cp < 0x800) { s += char(0xC0 | (cp >> 6)); s += char(0x80 | (cp & 0x3F)); }
            else if (cp < 0x10000) { s += char(0xE0 | (cp >> 12)); s += char(0x80 | ((cp >> 6) & 0x3F)); s += char(0x80 | (cp & 0x3F)); }
            else { s += char(0xF0 | (cp >> 18)); s += char(0x80 | ((cp >> 12) & 0x3F)); s += char(0x80 | ((cp >> 6) & 0x3F)); s += char(0x80 | (cp & 0x3F)); }
            return pad(s, spec, false);
        }
        default: {
            double v = asDouble(*arg);
            Spec floatSpec = spec;
            if (!std::isfinite(v)) floatSpec.zero = false;  // "inf" is padded with spaces, as printf does
            return pad(floatText(v, spec), floatSpec, true);
        }
    }
}

bool isConversion(char c) {
    switch (c) {
        case '@': case 's': case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            return true;
        default:
            return false;
    }
}

// Parses one specifier after '%' at format[i]. On success sets `position` (0 when sequential) and
// returns the index after the conversion character; returns npos when it is not a specifier.
size_t parseSpec(std::string_view f, size_t i, Spec& spec, int& position) {
    position = 0;
    size_t j = i;
    // Positional index: digits then '$'.
    size_t k = j;
    int number = 0;
    while (k < f.size() && f[k] >= '0' && f[k] <= '9' && number < 1000) number = number * 10 + (f[k++] - '0');
    if (k > j && k < f.size() && f[k] == '$' && number > 0) {
        position = number;
        j = k + 1;
    }
    for (; j < f.size(); ++j) {
        char c = f[j];
        if (c == '-') spec.left = true;
        else if (c == '+') spec.plus = true;
        else if (c == ' ') spec.space = true;
        else if (c == '0') spec.zero = true;
        else if (c == '#') spec.alt = true;
        else if (c == '\'') {}  // grouping: not applied, locale-free
        else break;
    }
    while (j < f.size() && f[j] >= '0' && f[j] <= '9' && spec.width < 1000) spec.width = spec.width * 10 + (f[j++] - '0');
    if (j < f.size() && f[j] == '.') {
        ++j;
        spec.precision = 0;
        while (j < f.size() && f[j] >= '0' && f[j] <= '9' && spec.precision < 1000)
            spec.precision = spec.precision * 10 + (f[j++] - '0');
    }
    if (j < f.size() && f[j] == 'h') {
        ++j;
        spec.length = Spec::Length::h;
        if (j < f.size() && f[j] == 'h') { ++j; spec.length = Spec::Length::hh; }
    } else if (j < f.size() && f[j] == 'l') {
        ++j;
        spec.length = Spec::Length::l;
        if (j < f.size() && f[j] == 'l') { ++j; spec.length = Spec::Length::ll; }
    } else if (j < f.size() && (f[j] == 'q' || f[j] == 'z' || f[j] == 't' || f[j] == 'j')) {
        ++j;
        spec.length = Spec::Length::ll;
    }
    if (j >= f.size() || !isConversion(f[j])) return std::string_view::npos;
    spec.conversion = f[j];
    return j + 1;
}

}  // namespace

std::string formatString(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(format.size() + 16);
    size_t next = 0;  // sequential argument index
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        Spec spec;
        int position = 0;
        size_t end = parseSpec(format, i + 1, spec, position);
        if (end == std::string_view::npos) {
            out += c;  // not a specifier: kept as written
            ++i;
            continue;
        }
        size_t index = position > 0 ? size_t(position - 1) : next++;
        out += formatOne(spec, index < args.size() ? &args[index] : nullptr);
        i = end;
    }
    return out;
}

std::optional<std::string> formatArguments(std::string_view format) {
    std::string kinds;
    bool positional = false, sequential = false;
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            i += 2;
            continue;
        }
        Spec spec;
        int position = 0;
        size_t end = parseSpec(format, i + 1, spec, position);
        if (end == std::string_view::npos) return std::nullopt;
        char c = spec.conversion;
        char kind = (c == '@' || c == 's') ? 's'
                    : (c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o' || c == 'c') ? 'i'
                                                                                                          : 'f';
        size_t index;
        if (position > 0) {
            positional = true;
            index = size_t(position - 1);
        } else {
            sequential = true;
            index = kinds.size();
        }
        if (positional && sequential) return std::nullopt;
        if (index >= kinds.size()) kinds.resize(index + 1, '\0');
        if (kinds[index] != '\0' && kinds[index] != kind) return std::nullopt;
        kinds[index] = kind;
        i = end;
    }
    if (kinds.find('\0') != std::string::npos) return std::nullopt;
    return kinds;
}

std::string L(std::string_view key) {
    const auto& t = table().texts;
    auto it = t.find(std::string(key));
    if (it == t.end()) return std::string(key);
    return it->second;
}

std::string L(std::string_view key, const std::vector<FormatArg>& args) { return formatString(L(key), args); }

bool hasString(std::string_view key) { return table().texts.count(std::string(key)) != 0; }

}  // namespace sorvane
