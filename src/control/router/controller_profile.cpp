#include "control/router/controller_profile.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "control/router/model_traits.h"
#include "midi/midi_out_paced_sender.h"
#include "platform/json.h"

namespace sorvane {

namespace {

constexpr uintmax_t kMaxProfileBytes = 4 << 20;

constexpr const char* kKindNames[] = {"button",  "pad",          "rotary",   "jogRotate", "jogTouch",
                                      "difference", "hiRes",     "knob7",    "rotaryAsKnob", "rawValue",
                                      "indicator", "indicatorHiRes", "jogIndicator", "value"};

std::optional<ControlBinding> bindingFrom(const Json& o) {
    if (!o.is_object()) return std::nullopt;
    auto control = o.find("control"), kind = o.find("kind"), status = o.find("status"), data1 = o.find("data1");
    if (control == o.end() || !control->is_string() || kind == o.end() || !kind->is_string() || status == o.end() ||
        !status->is_number_integer() || data1 == o.end() || !data1->is_number_integer())
        return std::nullopt;
    ControlBinding b;
    b.control = control->get<std::string>();
    auto k = controlKindNamed(kind->get<std::string>());
    const auto s = status->get<int64_t>(), d = data1->get<int64_t>();
    if (!k || s < 0 || s > 255 || d < 0 || d > 255) return std::nullopt;
    b.kind = *k;
    b.status = uint8_t(s);
    b.data1 = uint8_t(d);
    if (auto dk = o.find("deck"); dk != o.end() && !dk->is_null()) {
        if (!dk->is_number_integer()) return std::nullopt;
        b.deck = dk->get<int64_t>();
    }
    if (auto opts = o.find("options"); opts != o.end() && !opts->is_null()) {
        if (!opts->is_object()) return std::nullopt;
        ControlBinding::Options map;
        for (auto it = opts->begin(); it != opts->end(); ++it) {
            if (!it->is_string()) return std::nullopt;
            map[it.key()] = it->get<std::string>();
        }
        b.options = std::move(map);
    }
    if (auto a = o.find("action"); a != o.end() && !a->is_null()) {
        if (!a->is_string()) return std::nullopt;
        b.action = a->get<std::string>();
    }
    return b;
}

Json bindingJson(const ControlBinding& b) {
    Json o = Json::object();
    o["control"] = b.control;
    o["kind"] = controlKindName(b.kind);
    o["status"] = b.status;
    o["data1"] = b.data1;
    if (b.deck) o["deck"] = *b.deck;
    if (b.options) o["options"] = *b.options;
    if (b.action) o["action"] = *b.action;
    return o;
}

std::optional<std::vector<std::string>> strings(const Json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& s : v) {
        if (!s.is_string()) return std::nullopt;
        out.push_back(s.get<std::string>());
    }
    return out;
}

}  // namespace

const char* controlKindName(ControlKind kind) { return kKindNames[size_t(kind)]; }

std::optional<ControlKind> controlKindNamed(const std::string& name) {
    for (size_t i = 0; i < std::size(kKindNames); ++i)
        if (name == kKindNames[i]) return ControlKind(i);
    return std::nullopt;
}

const std::string* ControlBinding::option(const std::string& word) const {
    if (!options) return nullptr;
    auto it = options->find(word);
    return it == options->end() ? nullptr : &it->second;
}

void ControlBinding::setOption(const std::string& word, std::string value) {
    if (!options) options.emplace();
    (*options)[word] = std::move(value);
}

std::optional<int64_t> ControllerProfile::parameter(const std::string& key) const {
    if (!parameters) return std::nullopt;
    auto it = parameters->find(key);
    return it == parameters->end() ? std::nullopt : std::optional(it->second);
}

Result<ControllerProfile, ControllerProfile::Error> ControllerProfile::fromJson(const Json& o) {
    if (!o.is_object()) return fail(Error::invalid);
    ControllerProfile p;
    auto name = o.find("name"), source = o.find("source"), match = o.find("match");
    if (name == o.end() || !name->is_string() || source == o.end() || !source->is_string() || match == o.end())
        return fail(Error::invalid);
    p.name = name->get<std::string>();
    p.source = source->get<std::string>();
    auto patterns = strings(*match);
    if (!patterns) return fail(Error::invalid);
    p.match = std::move(*patterns);
    for (const char* list : {"inputs", "outputs"}) {
        auto l = o.find(list);
        if (l == o.end() || !l->is_array()) return fail(Error::invalid);
        auto& into = std::string(list) == "inputs" ? p.inputs : p.outputs;
        for (const auto& b : *l) {
            auto parsed = bindingFrom(b);
            if (!parsed) return fail(Error::invalid);
            into.push_back(std::move(*parsed));
        }
    }
    if (auto u = o.find("unsupported"); u != o.end() && !u->is_null()) {
        auto words = strings(*u);
        if (!words) return fail(Error::invalid);
        p.unsupported = std::move(*words);
    }
    if (auto j = o.find("jogTicksPerRevolution"); j != o.end() && !j->is_null()) {
        if (!j->is_number_integer()) return fail(Error::invalid);
        p.jogTicksPerRevolution = j->get<int64_t>();
    }
    if (auto h = o.find("handshake"); h != o.end() && !h->is_null()) {
        auto hs = ControllerHandshake::fromJson(*h);
        if (!hs) return fail(Error::invalid);
        p.handshake = std::move(hs.value());
    }
    if (auto b = o.find("brand"); b != o.end() && !b->is_null()) {
        if (!b->is_string()) return fail(Error::invalid);
        p.brand = b->get<std::string>();
    }
    if (auto params = o.find("parameters"); params != o.end() && !params->is_null()) {
        if (!params->is_object()) return fail(Error::invalid);
        std::map<std::string, int64_t> map;
        for (auto it = params->begin(); it != params->end(); ++it) {
            if (!it->is_number_integer()) return fail(Error::invalid);
            map[it.key()] = it->get<int64_t>();
        }
        p.parameters = std::move(map);
    }
    return p;
}

Result<ControllerProfile, ControllerProfile::Error> ControllerProfile::load(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return fail(Error::unreadable);
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxProfileBytes) return fail(Error::unreadable);
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(Error::unreadable);
    std::stringstream text;
    text << in.rdbuf();
    auto json = parseJson(text.str());
    if (!json) return fail(Error::syntax);
    return fromJson(*json);
}

Json ControllerProfile::toJson() const {
    Json o = Json::object();
    o["name"] = name;
    o["match"] = match;
    o["source"] = source;
    for (const auto* list : {&inputs, &outputs}) {
        Json a = Json::array();
        for (const auto& b : *list) a.push_back(bindingJson(b));
        o[list == &inputs ? "inputs" : "outputs"] = std::move(a);
    }
    if (unsupported) o["unsupported"] = *unsupported;
    if (jogTicksPerRevolution) o["jogTicksPerRevolution"] = *jogTicksPerRevolution;
    if (handshake) o["handshake"] = handshake->toJson();
    if (brand) o["brand"] = *brand;
    if (parameters) o["parameters"] = *parameters;
    return o;
}

std::string ControllerProfile::encoded() const {
    JsonWriteOptions options;
    options.pretty = true;
    auto text = writeJson(toJson(), options);
    return text ? text.value() : std::string();
}

ControllerProfile ControllerProfile::withModelTraits() const {
    const ModelTraits* traits = ModelTraits::forProfile(name);
    if (!traits) return *this;
    ControllerProfile p = *this;
    if (!p.jogTicksPerRevolution) p.jogTicksPerRevolution = traits->jogTicksPerRevolution;
    if (!p.handshake) p.handshake = traits->handshake;
    return p;
}

int64_t MidiOutPacer::intervalMs(std::optional<int64_t> parameterValue) {
    if (!parameterValue) return 1;
    const int64_t low = *parameterValue & 0xFF;
    return low >= 1 && low <= 16 ? low : 1;
}

int64_t MidiOutPacer::intervalMs(const ControllerProfile& profile) {
    return intervalMs(profile.parameter("MidiOutInterval"));
}

namespace {
// A decimal whole number with an optional sign, blanks around it allowed; none otherwise.
std::optional<int64_t> priorityNumber(const std::string& text) {
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    bool negative = false;
    if (a < b && (text[a] == '+' || text[a] == '-')) negative = text[a++] == '-';
    if (a == b) return std::nullopt;
    int64_t v = 0;
    for (size_t i = a; i < b; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        if (v < 1000000) v = v * 10 + (text[i] - '0');  // far past any priority: no overflow
    }
    return negative ? -v : v;
}
}  // namespace

std::map<uint16_t, int64_t> MidiOutPacer::priorities(const ControllerProfile& profile) {
    std::map<uint16_t, int64_t> out;
    for (const auto& b : profile.outputs) {
        const uint16_t key = uint16_t(b.status * 256 + b.data1);
        int64_t priority = 0;
        if (const std::string* text = b.option("Priority"))
            priority = priorityNumber(*text).value_or(0);
        if (b.kind == ControlKind::button || b.kind == ControlKind::pad || b.kind == ControlKind::jogTouch ||
            b.kind == ControlKind::indicator)
            priority = 0;
        priority = std::min(priority, MidiOutQueue::endPriority - 1);
        auto [it, fresh] = out.emplace(key, priority);
        if (!fresh) it->second = std::max(it->second, priority);
    }
    return out;
}

int64_t MidiOutPacer::priority(const std::vector<uint8_t>& message, const std::map<uint16_t, int64_t>& map) {
    if (message.size() < 2 || message[0] == 0xF0) return 0;
    auto it = map.find(addressKey(message[0], message[1]));
    return it == map.end() ? 0 : it->second;
}

}  // namespace sorvane
