#include "control/router/controller_profile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/json.h"

namespace sorvane {

namespace {

constexpr uintmax_t kMaxProfileBytes = 1 << 20;

std::optional<std::vector<uint8_t>> bytes(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_array()) return std::nullopt;
    std::vector<uint8_t> out;
    for (const auto& v : *it) {
        if (!v.is_number_integer()) return std::nullopt;
        const auto b = v.get<int64_t>();
        if (b < 0 || b > 255) return std::nullopt;
        out.push_back(uint8_t(b));
    }
    return out;
}

std::optional<ControlBinding::Kind> kindNamed(const std::string& s) {
    static const std::map<std::string, ControlBinding::Kind> kinds = {
        {"button", ControlBinding::Kind::button}, {"knob", ControlBinding::Kind::knob},
        {"fader", ControlBinding::Kind::fader},   {"encoder", ControlBinding::Kind::encoder},
        {"jog", ControlBinding::Kind::jog},       {"app", ControlBinding::Kind::app},
        {"unit", ControlBinding::Kind::unit}};
    auto it = kinds.find(s);
    return it == kinds.end() ? std::nullopt : std::optional(it->second);
}

std::optional<ControlBinding> binding(const Json& o) {
    if (!o.is_object()) return std::nullopt;
    ControlBinding b;
    auto control = o.find("control");
    auto status = o.find("status");
    auto data1 = o.find("data1");
    if (control == o.end() || !control->is_string() || status == o.end() || !status->is_number_integer() ||
        data1 == o.end() || !data1->is_number_integer())
        return std::nullopt;
    b.control = control->get<std::string>();
    const auto s = status->get<int64_t>(), d = data1->get<int64_t>();
    if (s < 0x80 || s > 0xEF || d < 0 || d > 127) return std::nullopt;
    b.status = uint8_t(s);
    b.data1 = uint8_t(d);
    if ((b.status & 0xF0) == 0x80) b.status = uint8_t(0x90 | (b.status & 0x0F));
    if (auto k = o.find("kind"); k != o.end()) {
        if (!k->is_string()) return std::nullopt;
        auto kind = kindNamed(k->get<std::string>());
        if (!kind) return std::nullopt;
        b.kind = *kind;
    }
    if (auto dk = o.find("deck"); dk != o.end()) {
        if (!dk->is_number_integer()) return std::nullopt;
        const auto v = dk->get<int64_t>();
        if (v < 1 || v > 4) return std::nullopt;
        b.deck = int(v);
    }
    if (auto opts = o.find("options"); opts != o.end() && opts->is_object())
        for (auto it = opts->begin(); it != opts->end(); ++it)
            if (it->is_string()) b.options[it.key()] = it->get<std::string>();
    if (auto p = o.find("priority"); p != o.end() && p->is_number_integer())
        b.priority = int(std::clamp<int64_t>(p->get<int64_t>(), -1000, 1000));
    return b;
}

}  // namespace

bool ControllerProfile::serves(const std::string& endpointName) const {
    return std::any_of(match.begin(), match.end(), [&](const std::string& m) {
        return !m.empty() && endpointName.compare(0, m.size(), m) == 0;
    });
}

Result<ControllerProfile, ControllerProfile::Error> ControllerProfile::fromJson(const Json& o) {
    if (!o.is_object()) return fail(Error::invalid);
    if (auto v = o.find("version"); v != o.end()) {
        if (!v->is_number_integer()) return fail(Error::invalid);
        if (v->get<int64_t>() > formatVersion) return fail(Error::newerVersion);
    }
    ControllerProfile p;
    auto name = o.find("name");
    if (name == o.end() || !name->is_string() || name->get<std::string>().empty()) return fail(Error::invalid);
    p.name = name->get<std::string>();
    if (auto m = o.find("match"); m != o.end() && m->is_array())
        for (const auto& s : *m)
            if (s.is_string()) p.match.push_back(s.get<std::string>());
    if (p.match.empty()) p.match.push_back(p.name);
    if (auto j = o.find("jogTicksPerRevolution"); j != o.end() && j->is_number_integer()) {
        const auto t = j->get<int64_t>();
        if (t > 0 && t <= 1 << 20) p.jogTicksPerRevolution = int(t);
    }
    if (auto params = o.find("parameters"); params != o.end() && params->is_object())
        for (auto it = params->begin(); it != params->end(); ++it)
            if (it->is_number_integer())
                p.parameters[it.key()] = int(std::clamp<int64_t>(it->get<int64_t>(), INT32_MIN, INT32_MAX));
    if (auto h = o.find("handshake"); h != o.end() && h->is_object()) {
        ControllerHandshake hs;
        hs.connect = bytes(*h, "connect");
        hs.dump = bytes(*h, "dump");
        hs.versionRequest = bytes(*h, "versionRequest");
        hs.serialRequest = bytes(*h, "serialRequest");
        hs.keepAlive = bytes(*h, "keepAlive");
        hs.keepAliveEnd = bytes(*h, "keepAliveEnd");
        hs.versionReply = bytes(*h, "versionReply");
        hs.serialReply = bytes(*h, "serialReply");
        if (auto i = h->find("keepAliveIntervalMs"); i != h->end() && i->is_number_integer())
            hs.keepAliveIntervalMs = int(std::clamp<int64_t>(i->get<int64_t>(), 10, 60000));
        p.handshake = hs;
    }
    for (const char* list : {"inputs", "outputs"}) {
        auto l = o.find(list);
        if (l == o.end() || !l->is_array()) continue;
        for (const auto& b : *l)
            if (auto parsed = binding(b)) (std::string(list) == "inputs" ? p.inputs : p.outputs).push_back(*parsed);
    }
    return p;
}

Result<ControllerProfile, ControllerProfile::Error> ControllerProfile::read(const std::filesystem::path& file) {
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

ProfileLibrary::ProfileLibrary(std::filesystem::path bundledDirectory) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(bundledDirectory, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        if (auto p = ControllerProfile::read(f)) bundled_.push_back({std::move(p.value()), f});
}

std::optional<ControllerProfile> ProfileLibrary::profile(const std::string& endpointName) const {
    for (const auto& b : bundled_)
        if (b.profile.serves(endpointName)) return b.profile;
    return std::nullopt;
}

std::string ModelTraits::key(const std::string& profileName) {
    std::vector<std::string> words;
    std::stringstream in(profileName);
    for (std::string w; in >> w;) words.push_back(w);
    static const char* makers[] = {"halvorn", "castellane", "crateline"};
    auto lower = [](std::string s) {
        for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    if (!words.empty() && std::any_of(std::begin(makers), std::end(makers),
                                      [&](const char* m) { return lower(words.front()) == m; }))
        words.erase(words.begin());
    // The port suffix: "MIDI" and what follows it.
    for (size_t i = 0; i < words.size(); ++i)
        if (lower(words[i]) == "midi") {
            words.resize(i);
            break;
        }
    std::string key;
    for (const auto& w : words)
        for (char c : w)
            if (std::isalnum(static_cast<unsigned char>(c))) key += char(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

int MidiOutPacer::intervalMs(const ControllerProfile& profile) {
    auto it = profile.parameters.find("MidiOutInterval");
    return it != profile.parameters.end() && it->second >= 1 && it->second <= 16 ? it->second : 1;
}

std::map<uint16_t, int> MidiOutPacer::priorities(const ControllerProfile& profile) {
    std::map<uint16_t, int> out;
    for (const auto& b : profile.outputs) out[uint16_t(b.status * 256 + b.data1)] = b.priority;
    return out;
}

std::function<bool(const std::string&)> sameUnit(const std::vector<ProfileLibrary::Bundled>& profiles,
                                                 const std::string& endpoint) {
    std::vector<ControllerProfile> serving;
    for (const auto& b : profiles)
        if (b.profile.serves(endpoint)) serving.push_back(b.profile);
    return [serving](const std::string& source) {
        return std::any_of(serving.begin(), serving.end(), [&](const ControllerProfile& p) { return p.serves(source); });
    };
}

}  // namespace sorvane
