#include "platform/json.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace sorvane {

const char* toString(JsonError e) {
    switch (e) {
        case JsonError::syntax: return "The data isn't valid JSON.";
        case JsonError::nonFinite: return "A number to write is not finite.";
        case JsonError::wrongType: return "A value has the wrong type.";
        case JsonError::missingKey: return "A required key is missing.";
    }
    return "JSON error";
}

// ---------------------------------------------------------------------------------------------
// Numbers

namespace {

// Shortest round-trip digits in fixed notation, e.g. "0.1", "120", "1700000000.5".
std::string fixedShortest(double value) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec != std::errc()) return {};
    return std::string(buf, r.ptr);
}

std::string scientificShortest(double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (r.ec != std::errc()) return {};
    return std::string(buf, r.ptr);
}

std::string nonFiniteText(double value) {
    if (std::isnan(value)) return "nan";
    return value > 0 ? "inf" : "-inf";
}

}  // namespace

std::string formatShortest(double value) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    // Plain decimals for the everyday range; an exponent only for very small or very large values
    // (as the platform's number description does).
    double a = std::fabs(value);
    if (a != 0.0 && (a < 1e-4 || a > 18014398509481984.0 /* 2^54 */)) return scientificShortest(value);
    return fixedShortest(value);
}

std::string formatFixedRoundTrip(double value) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    std::string s = fixedShortest(value);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

std::optional<double> parseDouble(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars also reads "inf" and "nan"; those are not numbers here.
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    }
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int64_t> parseInt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int64_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is invalid.
size_t utf8SequenceLength(std::string_view s, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
}

void writeString(std::string& out, std::string_view s, bool escapeSlashes) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            size_t n = utf8SequenceLength(s, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
                ++i;
            } else {
                out.append(s.data() + i, n);
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += escapeSlashes ? "\\/" : "/"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

void newline(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

template <class J>
bool writeValue(std::string& out, const J& v, const JsonWriteOptions& o, int depth) {
    using nlohmann::detail::value_t;
    switch (v.type()) {
        case value_t::null:
        case value_t::discarded:
            out += "null";
            return true;
        case value_t::boolean:
            out += v.template get<bool>() ? "true" : "false";
            return true;
        case value_t::number_integer: {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, v.template get<int64_t>());
            out.append(buf, r.ptr);
            return true;
        }
        case value_t::number_unsigned: {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, v.template get<uint64_t>());
            out.append(buf, r.ptr);
            return true;
        }
        case value_t::number_float: {
            double d = v.template get<double>();
            if (!std::isfinite(d)) {
                if (!o.nonFiniteAsNull) return false;
                out += "null";
                return true;
            }
            out += formatShortest(d);
            return true;
        }
        case value_t::string:
            writeString(out, v.template get_ref<const std::string&>(), o.escapeSlashes);
            return true;
        case value_t::binary: {
            const auto& bin = v.get_binary();
            writeString(out, base64Encode(std::vector<uint8_t>(bin.begin(), bin.end())), o.escapeSlashes);
            return true;
        }
        case value_t::array: {
            if (v.empty()) {
                out += "[]";
                return true;
            }
            out += '[';
            bool first = true;
            for (const auto& e : v) {
                if (!first) out += ',';
                first = false;
                if (o.pretty) newline(out, depth + 1);
                if (!writeValue(out, e, o, depth + 1)) return false;
            }
            if (o.pretty) newline(out, depth);
            out += ']';
            return true;
        }
        case value_t::object: {
            if (v.empty()) {
                out += "{}";
                return true;
            }
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += ',';
                first = false;
                if (o.pretty) newline(out, depth + 1);
                writeString(out, it.key(), o.escapeSlashes);
                out += o.pretty ? " : " : ":";
                if (!writeValue(out, it.value(), o, depth + 1)) return false;
            }
            if (o.pretty) newline(out, depth);
            out += '}';
            return true;
        }
    }
    out += "null";
    return true;
}

template <class J>
Result<std::string, JsonError> writeAny(const J& value, const JsonWriteOptions& options) {
    std::string out;
    if (!writeValue(out, value, options, 0)) return fail(JsonError::nonFinite);
    return out;
}

}  // namespace

Result<std::string, JsonError> writeJson(const Json& value, const JsonWriteOptions& options) {
    return writeAny(value, options);
}

Result<std::string, JsonError> writeJson(const OrderedJson& value, const JsonWriteOptions& options) {
    return writeAny(value, options);
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {
// Nesting deeper than any document of ours is refused as malformed: writing a value, and every
// reader that walks one, recurse once per level, so a small hostile text could exhaust the stack.
constexpr int kMaxNesting = 1000;

bool nestingWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}
}  // namespace

Result<Json, JsonError> parseJson(std::string_view text) {
    if (!nestingWithinLimit(text)) return fail(JsonError::syntax);
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return fail(JsonError::syntax);
    return j;
}

Result<OrderedJson, JsonError> parseOrderedJson(std::string_view text) {
    if (!nestingWithinLimit(text)) return fail(JsonError::syntax);
    OrderedJson j = OrderedJson::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return fail(JsonError::syntax);
    return j;
}

// ---------------------------------------------------------------------------------------------
// Base64

namespace {
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int b64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string encodeBytes(const uint8_t* p, size_t n) {
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    if (n - i == 1) {
        uint32_t v = uint32_t(p[i]) << 16;
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += "==";
    } else if (n - i == 2) {
        uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += '=';
    }
    return out;
}
}  // namespace

std::string base64Encode(const std::vector<uint8_t>& data) { return encodeBytes(data.data(), data.size()); }

std::string base64Encode(std::string_view data) {
    return encodeBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

std::optional<std::vector<uint8_t>> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            if (c == '=') {
                // Padding only at the end of the last group, at most two.
                if (!last || k < 2) return std::nullopt;
                ++pad;
                v <<= 6;
                continue;
            }
            if (pad) return std::nullopt;
            int x = b64Value(c);
            if (x < 0) return std::nullopt;
            v = (v << 6) | uint32_t(x);
        }
        out.push_back(uint8_t(v >> 16));
        if (pad < 2) out.push_back(uint8_t(v >> 8));
        if (pad < 1) out.push_back(uint8_t(v));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Dates

double nowUnixSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double nowReferenceSeconds() { return referenceSecondsFromUnix(nowUnixSeconds()); }

int64_t nowUnixMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(int64_t y, unsigned m) {
    static const unsigned k[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : k[m - 1];
}

// Years 0001 to 9999 only: four-digit years.
constexpr double kMinIsoUnix = -62135596800.0;  // 0001-01-01T00:00:00Z
constexpr double kMaxIsoUnix = 253402300800.0;  // 10000-01-01T00:00:00Z

bool digits(std::string_view s, size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}
}  // namespace

std::string iso8601FromUnix(double unixSeconds) {
    if (!std::isfinite(unixSeconds) || unixSeconds < kMinIsoUnix || unixSeconds >= kMaxIsoUnix) return {};
    int64_t t = static_cast<int64_t>(std::floor(unixSeconds));
    int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    int64_t secs = t - days * 86400;
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(y), m, d, int(secs / 3600),
                  int(secs / 60 % 60), int(secs % 60));
    return buf;
}

std::optional<double> unixFromIso8601(std::string_view s) {
    // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM|+HHMM|-HHMM)
    int Y, M, D, h, mi, se;
    if (!digits(s, 0, 4, Y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, M) || s[7] != '-' ||
        !digits(s, 8, 2, D) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, h) || s[13] != ':' ||
        !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se))
        return std::nullopt;
    if (M < 1 || M > 12 || D < 1 || unsigned(D) > daysInMonth(Y, unsigned(M)) || h > 23 || mi > 59 || se > 59)
        return std::nullopt;
    size_t pos = 19;
    double fraction = 0;
    if (pos < s.size() && s[pos] == '.') {
        size_t start = pos;
        ++pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
        if (pos == start + 1) return std::nullopt;
        std::string frac = "0" + std::string(s.substr(start, pos - start));
        auto f = parseDouble(frac);
        if (!f) return std::nullopt;
        fraction = *f;
    }
    if (pos >= s.size()) return std::nullopt;
    int offset = 0;
    if (s[pos] == 'Z' || s[pos] == 'z') {
        ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
        int sign = s[pos] == '-' ? -1 : 1;
        int oh, om;
        if (!digits(s, pos + 1, 2, oh)) return std::nullopt;
        size_t p = pos + 3;
        if (p < s.size() && s[p] == ':') ++p;
        if (!digits(s, p, 2, om) || oh > 23 || om > 59) return std::nullopt;
        offset = sign * (oh * 3600 + om * 60);
        pos = p + 2;
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    int64_t days = daysFromCivil(Y, unsigned(M), unsigned(D));
    double t = double(days * 86400 + h * 3600 + mi * 60 + se - offset);
    return t + fraction;
}

// ---------------------------------------------------------------------------------------------
// Typed member reads

namespace {
template <class J>
const J* member(const J& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(std::string(key));
    if (it == object.end()) return nullptr;
    return &*it;
}

template <class J>
std::optional<bool> boolMember(const J& object, std::string_view key) {
    const J* v = member(object, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->template get<bool>();
}

template <class J>
std::optional<int64_t> intMember(const J& object, std::string_view key) {
    const J* v = member(object, key);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
        uint64_t u = v->template get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return int64_t(u);
    }
    if (v->is_number_integer()) return v->template get<int64_t>();
    if (v->is_number_float()) {
        double d = v->template get<double>();
        // In range: [-2^63, 2^63).
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

template <class J>
std::optional<double> doubleMember(const J& object, std::string_view key) {
    const J* v = member(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->template get<double>();
}

template <class J>
std::optional<std::string> stringMember(const J& object, std::string_view key) {
    const J* v = member(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->template get<std::string>();
}
}  // namespace

std::optional<bool> jsonBool(const Json& o, std::string_view k) { return boolMember(o, k); }
std::optional<int64_t> jsonInt(const Json& o, std::string_view k) { return intMember(o, k); }
std::optional<double> jsonDouble(const Json& o, std::string_view k) { return doubleMember(o, k); }
std::optional<std::string> jsonString(const Json& o, std::string_view k) { return stringMember(o, k); }
std::optional<bool> jsonBool(const OrderedJson& o, std::string_view k) { return boolMember(o, k); }
std::optional<int64_t> jsonInt(const OrderedJson& o, std::string_view k) { return intMember(o, k); }
std::optional<double> jsonDouble(const OrderedJson& o, std::string_view k) { return doubleMember(o, k); }
std::optional<std::string> jsonString(const OrderedJson& o, std::string_view k) { return stringMember(o, k); }

}  // namespace sorvane
