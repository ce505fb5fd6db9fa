#include "analysis/musical_key.h"
#include "platform/json.h"

namespace sorvane {

namespace {

int reduce12(int64_t v) {
    int64_t r = v % 12;
    if (r < 0) r += 12;
    return int(r);
}

// Decodes UTF-8 into code points; an invalid byte becomes U+FFFD so it never matches anything.
std::u32string codePoints(std::string_view s) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Horizontal white space: tab and the Unicode space separators.
bool isHorizontalSpace(char32_t c) {
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isSpaceOrNewline(char32_t c) {
    return isHorizontalSpace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

template <class Pred>
std::u32string_view trim(std::u32string_view s, Pred pred) {
    while (!s.empty() && pred(s.front())) s.remove_prefix(1);
    while (!s.empty() && pred(s.back())) s.remove_suffix(1);
    return s;
}

template <class J>
Result<MusicalKey, JsonError> decodeKey(const J& object) {
    if (!object.is_object()) return fail(JsonError::wrongType);
    auto t = object.find("tonic");
    auto m = object.find("minor");
    if (t == object.end() || m == object.end()) return fail(JsonError::missingKey);
    if (!m->is_boolean()) return fail(JsonError::wrongType);
    int64_t tonic = 0;
    if (t->is_number_integer()) {
        tonic = t->template get<int64_t>();
    } else if (t->is_number_float()) {
        // A whole double is still an integer on the wire; anything else is the wrong type.
        double d = t->template get<double>();
        if (!(d >= -9.0e15 && d <= 9.0e15) || d != double(int64_t(d))) return fail(JsonError::wrongType);
        tonic = int64_t(d);
    } else {
        return fail(JsonError::wrongType);
    }
    return MusicalKey(tonic, m->template get<bool>());
}

}  // namespace

MusicalKey::MusicalKey(int64_t t, bool m) : tonic(reduce12(t)), minor(m) {}

MusicalKey MusicalKey::shifted(int64_t semitones) const {
    // Reduce first so the sum can never overflow.
    return MusicalKey(int64_t(reduce12(tonic)) + reduce12(semitones), minor);
}

std::string MusicalKey::name() const {
    std::string s = names[size_t(reduce12(tonic))];
    if (minor) s += "m";
    return s;
}

int MusicalKey::camelotNumber() const {
    size_t t = size_t(reduce12(tonic));
    return minor ? camelotMinor[t] : camelotMajor[t];
}

std::string MusicalKey::camelot() const {
    return std::to_string(camelotNumber()) + (minor ? "A" : "B");
}

bool MusicalKey::isCompatible(const MusicalKey& other) const {
    int a = camelotNumber();
    int b = other.camelotNumber();
    if (minor != other.minor) return a == b;
    return a == b || a == (b % 12) + 1 || b == (a % 12) + 1;
}

std::optional<MusicalKey> MusicalKey::parse(std::string_view text) {
    std::u32string all = codePoints(text);
    std::u32string_view s = trim(std::u32string_view(all), isSpaceOrNewline);
    if (s.empty()) return std::nullopt;
    // Limit of 12 user-perceived characters. Counting code points decides the same for every text:
    // a text that parses is made of characters of one code point each.
    if (s.size() > 12) return std::nullopt;

    // Camelot form: digits followed by A/a (minor) or B/b (major).
    char32_t last = s.back();
    if (s.size() >= 2 && (last == U'A' || last == U'a' || last == U'B' || last == U'b')) {
        bool digits = true;
        for (size_t i = 0; i + 1 < s.size(); ++i) {
            if (s[i] < U'0' || s[i] > U'9') {
                digits = false;
                break;
            }
        }
        if (digits) {
            int64_t n = 0;
            for (size_t i = 0; i + 1 < s.size(); ++i) {
                n = n * 10 + int64_t(s[i] - U'0');
                if (n > 1000) break;  // already out of range; stop before any overflow
            }
            if (n < 1 || n > 12) return std::nullopt;
            bool isMinor = last == U'A' || last == U'a';
            const auto& table = isMinor ? camelotMinor : camelotMajor;
            for (int t = 0; t < 12; ++t) {
                if (table[size_t(t)] == n) return MusicalKey(t, isMinor);
            }
            return std::nullopt;
        }
    }

    // Note form.
    int note = 0;
    switch (s[0]) {
        case U'C': case U'c': note = 0; break;
        case U'D': case U'd': note = 2; break;
        case U'E': case U'e': note = 4; break;
        case U'F': case U'f': note = 5; break;
        case U'G': case U'g': note = 7; break;
        case U'A': case U'a': note = 9; break;
        case U'B': case U'b': note = 11; break;
        default: return std::nullopt;
    }
    size_t used = 1;
    if (s.size() >= 2) {
        char32_t acc = s[1];
        if (acc == U'#' || acc == 0x266F) {
            note += 1;
            used = 2;
        } else if (acc == U'b' || acc == 0x266D) {
            note -= 1;
            used = 2;
        }
    }
    std::u32string_view rest = trim(s.substr(used), isHorizontalSpace);
    bool isMinor;
    if (rest.empty()) {
        isMinor = false;
    } else if (rest == U"m") {
        isMinor = true;
    } else {
        std::u32string lower(rest);
        for (auto& c : lower) {
            if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
        }
        if (lower == U"maj" || lower == U"major") {
            isMinor = false;
        } else if (lower == U"min" || lower == U"minor") {
            isMinor = true;
        } else {
            return std::nullopt;
        }
    }
    return MusicalKey(note, isMinor);
}

Json MusicalKey::toJson() const {
    Json j = Json::object();
    j["tonic"] = tonic;
    j["minor"] = minor;
    return j;
}

OrderedJson MusicalKey::toOrderedJson() const {
    OrderedJson j = OrderedJson::object();
    j["tonic"] = tonic;
    j["minor"] = minor;
    return j;
}

Result<MusicalKey, JsonError> MusicalKey::fromJson(const Json& object) { return decodeKey(object); }
Result<MusicalKey, JsonError> MusicalKey::fromJson(const OrderedJson& object) { return decodeKey(object); }

}  // namespace sorvane
