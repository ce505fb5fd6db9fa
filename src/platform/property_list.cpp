#include "platform/property_list.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>

#include "platform/calendar.h"
#include "platform/xml_reader.h"

namespace sorvane {

const PropertyList* PropertyList::find(std::string_view key, Kind k) const {
    if (kind != Kind::dictionary) return nullptr;
    for (size_t i = 0; i < keys.size() && i < items.size(); ++i)
        if (keys[i] == key) return items[i].kind == k ? &items[i] : nullptr;
    return nullptr;
}

const std::string* PropertyList::string(std::string_view key) const {
    const PropertyList* v = find(key, Kind::string);
    return v ? &v->text : nullptr;
}

const int64_t* PropertyList::integerValue(std::string_view key) const {
    const PropertyList* v = find(key, Kind::integer);
    return v ? &v->integer : nullptr;
}

bool PropertyList::has(std::string_view key) const {
    if (kind != Kind::dictionary) return false;
    for (const auto& k : keys)
        if (k == key) return true;
    return false;
}

namespace {

constexpr size_t plistMaxDepth = 256;

std::string_view plistTrimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\r' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<int64_t> parsePlistInteger(std::string_view s) {
    s = plistTrimmed(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::optional<double> parsePlistReal(std::string_view s) {
    s = plistTrimmed(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}


// "yyyy-MM-ddTHH:mm:ssZ", UTC.
std::optional<double> parsePlistDate(std::string_view s) {
    s = plistTrimmed(s);
    if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
        return std::nullopt;
    auto num = [&](size_t at, size_t n) -> std::optional<int64_t> {
        int64_t v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    auto y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), se = num(17, 2);
    if (!y || !mo || !d || !h || !mi || !se || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 || *se > 60)
        return std::nullopt;
    const double unix = double(daysFromCivil(*y, *mo, *d)) * 86400.0 + double(*h * 3600 + *mi * 60 + *se);
    return unix - 978307200.0;
}

class PlistBuilder final : public XmlHandler {
public:
    std::optional<PropertyList> root;
    std::string error;

    void start(std::string_view name, const XmlAttributes&) override {
        if (!error.empty()) return;
        text_.clear();
        if (name == "plist") return;
        if (stack_.size() >= plistMaxDepth) {
            error = "nested too deeply";
            return;
        }
        PropertyList v;
        if (name == "dict") v.kind = PropertyList::Kind::dictionary;
        else if (name == "array") v.kind = PropertyList::Kind::array;
        else if (name == "key") {
            inKey_ = true;
            return;
        } else if (name == "string") v.kind = PropertyList::Kind::string;
        else if (name == "integer") v.kind = PropertyList::Kind::integer;
        else if (name == "real") v.kind = PropertyList::Kind::real;
        else if (name == "true" || name == "false") {
            v.kind = PropertyList::Kind::boolean;
            v.boolean = name == "true";
        } else if (name == "date") v.kind = PropertyList::Kind::date;
        else if (name == "data") v.kind = PropertyList::Kind::data;
        else {
            error = "unknown element " + std::string(name);
            return;
        }
        stack_.push_back(std::move(v));
    }

    void text(std::string_view t) override {
        if (inKey_ || (!stack_.empty() && stack_.back().kind != PropertyList::Kind::dictionary &&
                       stack_.back().kind != PropertyList::Kind::array))
            text_ += t;
    }

    void end(std::string_view name) override {
        if (!error.empty() || name == "plist") return;
        if (name == "key") {
            inKey_ = false;
            if (stack_.empty() || stack_.back().kind != PropertyList::Kind::dictionary ||
                stack_.back().keys.size() != stack_.back().items.size()) {
                error = "key outside a dictionary";
                return;
            }
            stack_.back().keys.push_back(std::move(text_));
            text_.clear();
            return;
        }
        if (stack_.empty()) return;
        PropertyList v = std::move(stack_.back());
        stack_.pop_back();
        switch (v.kind) {
            case PropertyList::Kind::string: v.text = std::move(text_); break;
            case PropertyList::Kind::data: v.text = std::string(plistTrimmed(text_)); break;
            case PropertyList::Kind::integer:
                if (auto i = parsePlistInteger(text_)) v.integer = *i;
                else error = "bad integer";
                break;
            case PropertyList::Kind::real:
                if (auto r = parsePlistReal(text_)) v.real = *r;
                else error = "bad real";
                break;
            case PropertyList::Kind::date:
                if (auto d = parsePlistDate(text_)) v.real = *d;
                else error = "bad date";
                break;
            default: break;
        }
        text_.clear();
        if (!error.empty()) return;
        if (stack_.empty()) {
            if (!root) root = std::move(v);
            return;
        }
        PropertyList& parent = stack_.back();
        // In a dictionary every value follows its own key.
        if (parent.kind == PropertyList::Kind::dictionary && parent.keys.size() != parent.items.size() + 1) {
            error = "value without a key";
            return;
        }
        if (parent.kind != PropertyList::Kind::dictionary && parent.kind != PropertyList::Kind::array) {
            error = "value inside a plain value";
            return;
        }
        parent.items.push_back(std::move(v));
    }

private:
    std::vector<PropertyList> stack_;
    std::string text_;
    bool inKey_ = false;
};

}  // namespace

Result<PropertyList, PropertyList::Error> PropertyList::parse(std::string_view bytes) {
    PlistBuilder b;
    if (auto r = XmlReader::parse(bytes, b); !r) return fail(Error{r.error().message});
    if (!b.error.empty()) return fail(Error{b.error});
    if (!b.root) return fail(Error{"no property list"});
    return std::move(*b.root);
}

}  // namespace sorvane
