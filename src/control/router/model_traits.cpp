#include "control/router/model_traits.h"

#include <vector>

namespace sorvane {

namespace {

using Bytes = std::vector<uint8_t>;
struct Pair {
    uint8_t c, v;
};
constexpr Pair kKeepAlive1{0x50, 0x01}, kKeepAlive2{0x50, 0x02}, kKeepAlive3{0x50, 0x03}, kEnd{0x50, 0x00},
    kEnd2{0x52, 0x02}, kDump{0x03, 0x01}, kVersion{0x70, 0x01}, kSerial{0x51, 0x00};

enum class Form { longForm, shortForm, older };

struct Row {
    const char* key;
    int64_t jog;  // 0: none
    Form form;
    uint8_t id1, id2;
    std::optional<Pair> keepAlive, keepAliveEnd;
    std::optional<Bytes> connect;
    std::optional<Pair> dump, versionRequest, serialRequest;
    bool inferred;
};

Bytes message(Form form, uint8_t id1, uint8_t id2, Pair p) {
    switch (form) {
    case Form::longForm: return {0xF0, 0x00, 0x40, 0x05, 0x00, 0x00, id1, id2, 0x00, p.c, p.v, 0xF7};
    case Form::shortForm: return {0xF0, 0x00, 0x40, 0x05, p.c, p.v, 0xF7};
    case Form::older: break;
    }
    return {0xF0, 0x00, 0x20, 0x7F, p.c, p.v, 0xF7};
}

const Bytes kConnect9F70{0x9F, 0x70, 0x00}, kConnect9B08Off{0x9B, 0x08, 0x00}, kConnect9B08{0x9B, 0x08, 0x7F},
    kConnect9B09{0x9B, 0x09, 0x7F};
constexpr auto none = std::nullopt;
constexpr auto L = Form::longForm;
constexpr auto S = Form::shortForm;
constexpr auto O = Form::older;

std::map<std::string, ModelTraits> buildTable() {
    const std::vector<Row> rows = {
        {"KDC1000", 12960, L, 0x02, 0x00, kKeepAlive1, none, none, kDump, none, none, true},
        {"KDC200", 420, L, 0x02, 0x0A, kKeepAlive1, none, none, kDump, none, none, false},
        {"KDC400", 720, L, 0x02, 0x06, kKeepAlive1, none, none, kDump, kVersion, none, false},
        {"KDC800", 6480, L, 0x02, 0x09, kKeepAlive1, none, none, kDump, none, none, true},
        {"KDCERGO", 2300, O, 0, 0, none, none, none, kDump, none, none, false},
        {"KDCFLX10", 12960, L, 0x04, 0x01, none, kEnd, kConnect9F70, kDump, none, none, true},
        {"KDCFLX2", 420, L, 0x04, 0x0D, kKeepAlive2, none, none, kDump, kVersion, kSerial, false},
        {"KDCFLX4", 720, L, 0x04, 0x05, kKeepAlive2, none, none, kDump, kVersion, kSerial, false},
        {"KDCGRV6", 6480, L, 0x04, 0x0C, kKeepAlive2, none, none, kDump, kVersion, kSerial, false},
        {"KDCRB", 720, L, 0x00, 0x0E, kKeepAlive1, none, none, kDump, none, none, false},
        {"KDCREV5", 12960, L, 0x04, 0x06, kKeepAlive2, none, kConnect9F70, kDump, none, none, false},
        {"KDCREV7", 10080, S, 0, 0, kKeepAlive3, kEnd, kConnect9F70, kDump, none, none, false},
        {"KDCRR", 720, L, 0x00, 0x0D, kKeepAlive1, none, none, kDump, none, none, false},
        {"KDCRX", 2048, L, 0x00, 0x02, kKeepAlive1, none, none, kDump, none, none, false},
        {"KDCRZ", 3240, L, 0x00, 0x04, kKeepAlive1, none, none, kDump, none, none, false},
        {"KDCRZX", 3240, L, 0x00, 0x14, kKeepAlive1, kEnd, none, kDump, none, none, false},
        {"KDCSB", 720, O, 0, 0, none, none, none, kDump, none, none, false},
        {"KDCSP1", 0, O, 0, 0, none, none, kConnect9B09, kDump, none, none, false},
        {"KDCSR", 720, O, 0, 0, kKeepAlive1, none, kConnect9B08Off, kDump, none, none, false},
        {"KDCSX2", 2048, O, 0, 0, kKeepAlive1, none, kConnect9B08Off, kDump, none, none, false},
        {"KDCSX", 2048, O, 0, 0, none, none, kConnect9B08, none, none, none, false},
        {"KDCSZ", 3240, O, 0, 0, kKeepAlive1, none, kConnect9B08Off, kDump, none, none, false},
        {"KDCWEGA4", 420, L, 0x01, 0x00, kKeepAlive1, none, none, kDump, none, none, true},
        {"KDCXMID", 6480, L, 0x03, 0x08, kKeepAlive1, none, none, kDump, kVersion, none, false},
        {"KDCXP1", 0, L, 0x01, 0x0C, kKeepAlive1, none, none, kDump, kVersion, none, true},
        {"KDCXP2", 0, L, 0x03, 0x05, kKeepAlive1, none, none, kDump, kVersion, none, true},
        {"KMX250MK2", 0, L, 0x00, 0x17, kKeepAlive1, none, none, kDump, none, none, false},
        {"KMX450", 0, L, 0x00, 0x13, kKeepAlive1, none, none, kDump, none, none, false},
        {"KMX900NVS2", 0, L, 0x00, 0x09, kKeepAlive1, none, none, kDump, none, none, true},
        {"KMXA9", 0, L, 0x03, 0x0C, kKeepAlive2, kEnd2, none, kDump, none, none, false},
        {"KMXS11", 200, S, 0, 0, kKeepAlive1, kEnd, none, kDump, none, none, false},
        {"KMXS7", 0, S, 0, 0, kKeepAlive1, kEnd, none, kDump, none, none, false},
        {"KMXS9", 0, O, 0, 0, kKeepAlive1, kEnd, none, kDump, none, none, false},
        {"KMXV10", 0, L, 0x00, 0x34, kKeepAlive1, none, none, kDump, none, none, false},
        {"KMXV5", 0, L, 0x05, 0x08, kKeepAlive2, kEnd2, none, kDump, none, none, false},
        {"SYMPHRIA", 0, L, 0x04, 0x07, kKeepAlive2, kEnd2, none, kDump, none, none, false},
        {"OMBRADUO", 720, L, 0x04, 0x08, kKeepAlive2, none, none, kDump, none, kSerial, false},
        {"OPUSQUAD", 9720, L, 0x04, 0x02, kKeepAlive2, none, none, kDump, none, kSerial, false},
        {"PLXCRSS12", 0, L, 0x04, 0x04, kKeepAlive2, none, none, kDump, none, none, false},
        {"WEGA3", 420, O, 0, 0, none, none, none, kDump, none, none, false},
        {"WEGA", 450, O, 0, 0, none, none, none, kDump, none, none, false},
        {"KXPAN", 720, L, 0x06, 0x08, kKeepAlive2, none, none, kDump, none, none, false},
        {"KXPAZ", 9720, L, 0x04, 0x0B, kKeepAlive2, none, none, kDump, none, kSerial, false},
        {"KXPRR", 13920, L, 0x02, 0x07, kKeepAlive1, none, none, kDump, none, none, false},
        {"KXPRX2", 13920, L, 0x01, 0x0D, kKeepAlive1, none, none, kDump, none, none, false},
        {"KXPRX3", 6480, L, 0x03, 0x0D, kKeepAlive1, none, none, kDump, none, none, false},
        {"KXPRX", 13920, L, 0x03, 0x24, kKeepAlive1, none, none, kDump, none, none, false},
        {"KXPXZ_1", 6480, L, 0x02, 0x0C, kKeepAlive1, none, none, kDump, none, none, false},
        {"KXPXZ_2", 0, L, 0x02, 0x0D, kKeepAlive1, none, none, kDump, none, none, false},
    };
    std::map<std::string, ModelTraits> table;
    for (const Row& r : rows) {
        ModelTraits t;
        if (r.jog > 0) t.jogTicksPerRevolution = r.jog;
        t.namesInferred = r.inferred;
        ControllerHandshake h;
        auto put = [&](std::optional<Bytes>& into, const std::optional<Pair>& p) {
            if (p) into = message(r.form, r.id1, r.id2, *p);
        };
        put(h.keepAlive, r.keepAlive);
        put(h.keepAliveEnd, r.keepAliveEnd);
        h.connect = r.connect;
        put(h.dump, r.dump);
        put(h.versionRequest, r.versionRequest);
        put(h.serialRequest, r.serialRequest);
        h.keepAliveIntervalMs = 200;
        t.handshake = h;
        table.emplace(r.key, std::move(t));
    }
    // Four models with no handshake at all: only their jog resolution is known.
    for (auto [key, jog] : {std::pair<const char*, int64_t>{"KDCSB3", 720}, {"KDCSR2", 720}, {"KDCSX3", 2048},
                            {"KDCSZ2", 3240}})
        table.emplace(key, ModelTraits{jog, std::nullopt, false});
    // Two with a handshake that sends nothing.
    for (auto [key, jog] : {std::pair<const char*, int64_t>{"KXPAERO", 1200}, {"KXPR1", 594}})
        table.emplace(key, ModelTraits{jog, ControllerHandshake{}, false});
    return table;
}

}  // namespace

const std::map<std::string, ModelTraits>& ModelTraits::table() {
    static const std::map<std::string, ModelTraits> t = buildTable();
    return t;
}

const std::map<std::string, std::string>& ModelTraits::aliases() {
    static const std::map<std::string, std::string> a = {{"KDCWEGA", "WEGA"},
                                                         {"KDCWEGA2", "WEGA"},
                                                         {"KDCWEGA3", "WEGA3"},
                                                         {"KDCSB2", "KDCSB"},
                                                         {"KDCFLX6", "KDCXMID"}};
    return a;
}

std::string ModelTraits::key(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    auto dropPrefix = [&](const std::string& p) {
        if (s.compare(0, p.size(), p) == 0) s.erase(0, p.size());
    };
    auto dropSuffix = [&](const std::string& p) {
        if (s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0) s.resize(s.size() - p.size());
    };
    dropPrefix("HALVORN DJ ");
    dropPrefix("HALVORN ");
    dropSuffix(" 2IN2OUT");
    dropSuffix(" MIDI");
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == ' ' && i + 1 < s.size() && s[i + 1] == '(') {
            out += '_';
            ++i;
            continue;
        }
        // Letters and digits; bytes of characters beyond ASCII are kept as letters.
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80) out += char(c);
    }
    return out;
}

const ModelTraits* ModelTraits::forProfile(const std::string& name) {
    const std::string k = key(name);
    if (k.empty()) return nullptr;
    if (auto it = table().find(k); it != table().end()) return &it->second;
    if (auto a = aliases().find(k); a != aliases().end())
        if (auto it = table().find(a->second); it != table().end()) return &it->second;
    return nullptr;
}

}  // namespace sorvane
