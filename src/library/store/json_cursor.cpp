#include "library/store/json_cursor.h"
#include "platform/json.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace sorvane {

namespace {

std::string describe(std::string_view what, const char* expected) {
    std::string m(what);
    m += ": expected ";
    m += expected;
    return m;
}

// Length of the UTF-8 sequence starting at s[i], or 0 when it is malformed.
size_t utf8SequenceLength(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    size_t n;
    uint32_t cp;
    if ((b0 & 0xE0) == 0xC0) { n = 2; cp = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { n = 3; cp = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { n = 4; cp = b0 & 0x07; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    if (cp > 0x10FFFF) return 0;
    return n;
}

void appendUTF8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- reader

void JsonCursor::syntax(const char* reason) const {
    throw JsonSyntaxError(std::string("malformed JSON at byte ") + std::to_string(pos_) + ": " + reason);
}

void JsonCursor::skipWs() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') ++pos_;
        else break;
    }
}

JsonCursor::Kind JsonCursor::peek() {
    skipWs();
    if (pos_ >= text_.size()) syntax("unexpected end of text");
    switch (text_[pos_]) {
        case '{': return Kind::object;
        case '[': return Kind::array;
        case '"': return Kind::string;
        case 't': case 'f': return Kind::boolean;
        case 'n': return Kind::null;
        case '-': case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9': return Kind::number;
        default: syntax("unexpected character");
    }
}

void JsonCursor::expectEnd() {
    skipWs();
    if (pos_ != text_.size()) syntax("text after the document");
}

void JsonCursor::parseString(std::string& out) {
    // At the opening quote.
    ++pos_;
    out.clear();
    for (;;) {
        // Copy the plain run in one go.
        size_t run = pos_;
        while (run < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[run]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++run;
        }
        out.append(text_.data() + pos_, run - pos_);
        pos_ = run;
        if (pos_ >= text_.size()) syntax("unterminated string");
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') { ++pos_; return; }
        if (c < 0x20) syntax("control character in string");
        if (c >= 0x80) {
            const size_t n = utf8SequenceLength(text_, pos_);
            if (n == 0) syntax("invalid UTF-8 in string");
            out.append(text_.data() + pos_, n);
            pos_ += n;
            continue;
        }
        // Escape.
        if (pos_ + 1 >= text_.size()) syntax("unterminated escape");
        const char e = text_[pos_ + 1];
        pos_ += 2;
        switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto hex4 = [&]() -> uint32_t {
                    if (pos_ + 4 > text_.size()) syntax("short \\u escape");
                    uint32_t v = 0;
                    for (int k = 0; k < 4; ++k) {
                        const int h = hexValue(text_[pos_ + k]);
                        if (h < 0) syntax("bad \\u escape");
                        v = (v << 4) | uint32_t(h);
                    }
                    pos_ += 4;
                    return v;
                };
                uint32_t cp = hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
                        syntax("lone surrogate");
                    pos_ += 2;
                    const uint32_t lo = hex4();
                    if (lo < 0xDC00 || lo > 0xDFFF) syntax("lone surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    syntax("lone surrogate");
                }
                appendUTF8(out, cp);
                break;
            }
            default: syntax("bad escape");
        }
    }
}

void JsonCursor::skipString() {
    // Skipped strings still have to be valid; decoding them checks that.
    std::string scratch;
    parseString(scratch);
}

void JsonCursor::skipNumber() {
    // JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    auto digit = [&](size_t i) { return i < text_.size() && text_[i] >= '0' && text_[i] <= '9'; };
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    if (!digit(pos_)) syntax("bad number");
    if (text_[pos_] == '0') {
        ++pos_;
    } else {
        while (digit(pos_)) ++pos_;
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        if (!digit(pos_)) syntax("bad number");
        while (digit(pos_)) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (!digit(pos_)) syntax("bad number");
        while (digit(pos_)) ++pos_;
    }
}

JsonCursor::Number JsonCursor::parseNumber(std::string_view what) {
    if (peek() != Kind::number) {
        skipValue();
        throw JsonShapeError(describe(what, "a number"));
    }
    const size_t start = pos_;
    skipNumber();
    const std::string_view token = text_.substr(start, pos_ - start);
    Number n;
    const bool plain = token.find_first_of(".eE") == std::string_view::npos;
    if (plain) {
        int64_t v = 0;
        const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        if (r.ec == std::errc() && r.ptr == token.data() + token.size()) {
            n.integral = true;
            n.i = v;
            n.d = static_cast<double>(v);
            return n;
        }
    }
    double d = 0;
    const auto r = std::from_chars(token.data(), token.data() + token.size(), d);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large for a double: not a value any record can hold.
        throw JsonShapeError(describe(what, "a number in range"));
    }
    if (r.ec != std::errc() || r.ptr != token.data() + token.size()) syntax("bad number");
    n.d = d;
    return n;
}

void JsonCursor::readString(std::string& out, std::string_view what) {
    if (peek() != Kind::string) {
        skipValue();
        throw JsonShapeError(describe(what, "a string"));
    }
    parseString(out);
}

bool JsonCursor::readBool(std::string_view what) {
    if (peek() != Kind::boolean) {
        skipValue();
        throw JsonShapeError(describe(what, "a boolean"));
    }
    if (text_.substr(pos_, 4) == "true") { pos_ += 4; return true; }
    if (text_.substr(pos_, 5) == "false") { pos_ += 5; return false; }
    syntax("bad literal");
}

int64_t JsonCursor::readInt(std::string_view what) {
    const Number n = parseNumber(what);
    if (n.integral) return n.i;
    // A whole double inside the 64-bit range counts as an integer.
    if (std::isfinite(n.d) && std::trunc(n.d) == n.d && n.d >= -9223372036854775808.0 &&
        n.d < 9223372036854775808.0)
        return static_cast<int64_t>(n.d);
    throw JsonShapeError(describe(what, "an integer"));
}

double JsonCursor::readDouble(std::string_view what) { return parseNumber(what).d; }

bool JsonCursor::readNullIfPresent() {
    if (peek() != Kind::null) return false;
    if (text_.substr(pos_, 4) != "null") syntax("bad literal");
    pos_ += 4;
    return true;
}

void JsonCursor::beginObject(std::string_view what) {
    if (peek() != Kind::object) {
        skipValue();
        throw JsonShapeError(describe(what, "an object"));
    }
    if (first_.size() >= size_t(kMaxDepth)) syntax("nested too deeply");
    ++pos_;
    first_.push_back(true);
}

bool JsonCursor::nextKey(std::string& key) {
    skipWs();
    if (pos_ >= text_.size()) syntax("unterminated object");
    if (text_[pos_] == '}') {
        ++pos_;
        first_.pop_back();
        return false;
    }
    if (!first_.back()) {
        if (text_[pos_] != ',') syntax("expected ',' or '}'");
        ++pos_;
        skipWs();
    }
    first_.back() = false;
    if (pos_ >= text_.size() || text_[pos_] != '"') syntax("expected a key");
    parseString(key);
    skipWs();
    if (pos_ >= text_.size() || text_[pos_] != ':') syntax("expected ':'");
    ++pos_;
    return true;
}

void JsonCursor::beginArray(std::string_view what) {
    if (peek() != Kind::array) {
        skipValue();
        throw JsonShapeError(describe(what, "an array"));
    }
    if (first_.size() >= size_t(kMaxDepth)) syntax("nested too deeply");
    ++pos_;
    first_.push_back(true);
}

bool JsonCursor::nextElement() {
    skipWs();
    if (pos_ >= text_.size()) syntax("unterminated array");
    if (text_[pos_] == ']') {
        ++pos_;
        first_.pop_back();
        return false;
    }
    if (!first_.back()) {
        if (text_[pos_] != ',') syntax("expected ',' or ']'");
        ++pos_;
    }
    first_.back() = false;
    return true;
}

void JsonCursor::skipValueAt(int depth) {
    if (depth > kMaxDepth) syntax("nested too deeply");
    switch (peek()) {
        case Kind::string: skipString(); return;
        case Kind::number: skipNumber(); return;
        case Kind::boolean:
            if (text_.substr(pos_, 4) == "true") { pos_ += 4; return; }
            if (text_.substr(pos_, 5) == "false") { pos_ += 5; return; }
            syntax("bad literal");
        case Kind::null:
            if (text_.substr(pos_, 4) == "null") { pos_ += 4; return; }
            syntax("bad literal");
        case Kind::object: {
            ++pos_;
            skipWs();
            if (pos_ < text_.size() && text_[pos_] == '}') { ++pos_; return; }
            for (;;) {
                skipWs();
                if (pos_ >= text_.size() || text_[pos_] != '"') syntax("expected a key");
                skipString();
                skipWs();
                if (pos_ >= text_.size() || text_[pos_] != ':') syntax("expected ':'");
                ++pos_;
                skipValueAt(depth + 1);
                skipWs();
                if (pos_ >= text_.size()) syntax("unterminated object");
                if (text_[pos_] == ',') { ++pos_; continue; }
                if (text_[pos_] == '}') { ++pos_; return; }
                syntax("expected ',' or '}'");
            }
        }
        case Kind::array: {
            ++pos_;
            skipWs();
            if (pos_ < text_.size() && text_[pos_] == ']') { ++pos_; return; }
            for (;;) {
                skipValueAt(depth + 1);
                skipWs();
                if (pos_ >= text_.size()) syntax("unterminated array");
                if (text_[pos_] == ',') { ++pos_; continue; }
                if (text_[pos_] == ']') { ++pos_; return; }
                syntax("expected ',' or ']'");
            }
        }
    }
}

void JsonCursor::skipValue() { skipValueAt(int(first_.size())); }

Json JsonCursor::readDocument() {
    skipWs();
    const size_t start = pos_;
    skipValue();  // checks the syntax and the depth before the document parser sees it
    try {
        return Json::parse(text_.substr(start, pos_ - start));
    } catch (const std::exception& e) {
        throw JsonSyntaxError(e.what());
    }
}

// ---------------------------------------------------------------- writer

void JsonTextWriter::comma() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

void JsonTextWriter::beginObject() {
    comma();
    out_ += '{';
    first_.push_back(true);
}
void JsonTextWriter::endObject() {
    out_ += '}';
    first_.pop_back();
}
void JsonTextWriter::beginArray() {
    comma();
    out_ += '[';
    first_.push_back(true);
}
void JsonTextWriter::endArray() {
    out_ += ']';
    first_.pop_back();
}

void JsonTextWriter::key(std::string_view k) {
    comma();
    rawString(k);
    out_ += ':';
    afterKey_ = true;
}

void JsonTextWriter::rawString(std::string_view s) {
    if (!isValidUTF8(s)) throw JsonShapeError("text is not valid UTF-8");
    out_ += '"';
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out_.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default: {
                static const char* hex = "0123456789abcdef";
                out_ += "\\u00";
                out_ += hex[c >> 4];
                out_ += hex[c & 0xF];
            }
        }
    }
    out_.append(s.data() + run, s.size() - run);
    out_ += '"';
}

void JsonTextWriter::string(std::string_view s) {
    comma();
    rawString(s);
}

void JsonTextWriter::integer(int64_t v) {
    comma();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void JsonTextWriter::number(double v) {
    if (!std::isfinite(v)) throw JsonShapeError("a number is not finite");
    comma();
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void JsonTextWriter::boolean(bool v) {
    comma();
    out_ += v ? "true" : "false";
}

void JsonTextWriter::null() {
    comma();
    out_ += "null";
}

void JsonTextWriter::document(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: null(); return;
        case Json::value_t::boolean: boolean(value.get<bool>()); return;
        case Json::value_t::number_integer: integer(value.get<int64_t>()); return;
        case Json::value_t::number_unsigned: {
            const auto u = value.get<uint64_t>();
            comma();
            char buf[24];
            const auto r = std::to_chars(buf, buf + sizeof buf, u);
            out_.append(buf, r.ptr);
            return;
        }
        case Json::value_t::number_float: number(value.get<double>()); return;
        case Json::value_t::string: string(value.get_ref<const std::string&>()); return;
        case Json::value_t::array:
            beginArray();
            for (const auto& e : value) document(e);
            endArray();
            return;
        case Json::value_t::object:
            beginObject();
            for (auto it = value.begin(); it != value.end(); ++it) {
                key(it.key());
                document(it.value());
            }
            endObject();
            return;
        default: throw JsonShapeError("value cannot be written as JSON");
    }
}

}  // namespace sorvane
