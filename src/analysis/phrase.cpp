#include "analysis/phrase.h"

#include "analysis/json_read.h"

namespace sorvane {

const char* Phrase::toString(Kind kind) {
    switch (kind) {
        case Kind::intro: return "intro";
        case Kind::verse: return "verse";
        case Kind::up: return "up";
        case Kind::chorus: return "chorus";
        case Kind::down: return "down";
        case Kind::bridge: return "bridge";
        case Kind::outro: return "outro";
    }
    return "intro";
}

std::optional<Phrase::Kind> Phrase::parseKind(std::string_view text) {
    for (Kind k : allKinds)
        if (text == toString(k)) return k;
    return std::nullopt;
}

namespace {

template <class J>
J phraseToJson(const Phrase& p) {
    J j = J::object();
    j["startBar"] = p.startBar;
    j["kind"] = Phrase::toString(p.kind);
    if (p.name) j["name"] = *p.name;
    return j;
}

template <class J>
J listToJsonOf(const std::vector<Phrase>& phrases) {
    J j = J::array();
    for (const auto& p : phrases) j.push_back(phraseToJson<J>(p));
    return j;
}

}  // namespace

Json Phrase::toJson() const { return phraseToJson<Json>(*this); }
OrderedJson Phrase::toOrderedJson() const { return phraseToJson<OrderedJson>(*this); }
Json Phrase::listToJson(const std::vector<Phrase>& phrases) { return listToJsonOf<Json>(phrases); }
OrderedJson Phrase::listToOrderedJson(const std::vector<Phrase>& phrases) { return listToJsonOf<OrderedJson>(phrases); }

Result<Phrase, JsonError> Phrase::fromJson(const Json& object) {
    using namespace jsonread;
    if (!object.is_object()) return fail(JsonError::wrongType);
    Phrase p;
    if (auto e = requireInt(object, "startBar", p.startBar)) return fail(*e);
    std::string kind;
    if (auto e = requireString(object, "kind", kind)) return fail(*e);
    auto k = parseKind(kind);
    if (!k) return fail(JsonError::wrongType);
    p.kind = *k;
    if (auto e = optionalString(object, "name", p.name)) return fail(*e);
    return p;
}

Result<std::vector<Phrase>, JsonError> Phrase::listFromJson(const Json& array) {
    if (!array.is_array()) return fail(JsonError::wrongType);
    std::vector<Phrase> out;
    out.reserve(array.size());
    for (const auto& element : array) {
        auto p = fromJson(element);
        if (!p) return fail(p.error());
        out.push_back(std::move(*p));
    }
    return out;
}

}  // namespace sorvane
