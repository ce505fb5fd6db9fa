#include "library/device_export/player_settings.h"

#include <algorithm>

#include "platform/json.h"
#include "platform/unicode.h"

namespace sorvane {

namespace {

using SettingsBytes = MySettingsFiles::Bytes;
using SettingsView = MySettingsFiles::View;
using D = DJSystemSettings;

constexpr uint32_t settingsMagic = 0x12345678;

void putLE32(SettingsBytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void appendLE32(SettingsBytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void appendCRC(SettingsBytes& b, SettingsView covered) {
    const uint16_t crc = MySettingsFiles::crc16(covered);
    b.push_back(uint8_t(crc));
    b.push_back(uint8_t(crc >> 8));
    b.push_back(0);
    b.push_back(0);
}

struct Placed {
    size_t offset;  // file offset
    int64_t D::*field;
};
// The value bytes of the two player files.
const std::vector<Placed>& mySettingPlaces() {
    static const std::vector<Placed> p = {
        {112, &D::onAirDisplay},  {113, &D::lcdBrightness},        {114, &D::quantize},      {115, &D::autoCueLevel},
        {116, &D::language},      {118, &D::jogRingBrightness},    {119, &D::jogRingIndicator}, {120, &D::slipFlashing},
        {124, &D::discSlotIllumination}, {125, &D::ejectLoadLock}, {126, &D::sync},          {127, &D::playMode},
        {128, &D::quantizeBeatValue}, {129, &D::hotCueAutoLoad},   {130, &D::hotCueColor},   {133, &D::needleLock},
        {136, &D::timeModeRemain}, {137, &D::jogModeVinyl},        {138, &D::autoCue},       {139, &D::masterTempo},
        {140, &D::tempoRange},    {141, &D::phaseMeter}};
    return p;
}
const std::vector<Placed>& mySetting2Places() {
    static const std::vector<Placed> p = {{104, &D::vinylSpeedAdjust}, {105, &D::jogDisplayMode}, {106, &D::padBrightness},
                                          {107, &D::jogLcdBrightness}, {108, &D::waveformDivisions}, {109, &D::gateCue},
                                          {110, &D::overwriteCueWithHotCue}, {114, &D::waveformPhaseMeter},
                                          {116, &D::beatJumpBeatValue}};
    return p;
}
// Mixer slots that carry one field as it is.
const std::vector<std::pair<size_t, int64_t D::*>>& plainSlots() {
    static const std::vector<std::pair<size_t, int64_t D::*>> s = {
        {0, &D::channelFaderCurve}, {1, &D::crossfaderCurve}, {2, &D::headphonesPreEQ}, {4, &D::beatFxQuantize},
        {5, &D::micLowCut},         {6, &D::talkOverMode},    {8, &D::midiChannel},     {9, &D::midiButtonType},
        {10, &D::displayBrightness}, {11, &D::indicatorBrightness}, {12, &D::longFaderCurve}, {14, &D::monoSplitB}};
    return s;
}
const std::array<size_t, 7> devSettingPage = {113, 114, 116, 117, 118, 119, 120};

bool flagged(uint8_t b) { return b & 0x80; }

const D::Range* rangeOf(int64_t D::*field) {
    for (const auto& r : D::ranges())
        if (r.field == field) return &r;
    return nullptr;
}

}  // namespace

// --- DevSettings -----------------------------------------------------------------------------------

const std::vector<DevSettings::Choice>& DevSettings::choices() {
    static const std::vector<Choice> c = {{"overviewWaveform", &DevSettings::overviewWaveform, {1, 2}},
                                          {"waveformColor", &DevSettings::waveformColor, {1, 3, 4}},
                                          {"keyDisplay", &DevSettings::keyDisplay, {1, 2}},
                                          {"waveformPosition", &DevSettings::waveformPosition, {1, 2}},
                                          {"waveformDivisions", &DevSettings::waveformDivisions, {1, 2}},
                                          {"jogImage", &DevSettings::jogImage, {1}},
                                          {"showUsername", &DevSettings::showUsername, {1, 2}}};
    return c;
}

DevSettings DevSettings::clamped() const {
    DevSettings out = *this;
    for (const auto& c : choices())
        if (std::find(c.allowed.begin(), c.allowed.end(), out.*c.field) == c.allowed.end()) out.*c.field = 1;
    return out;
}

bool DevSettings::isValidChunk(std::span<const uint8_t> c) {
    if (c.size() < 32) return false;
    if (MySettingsFiles::get32(c, 0) != settingsMagic) return false;
    if (c[10] > 4 || c[10] == 2) return false;
    for (size_t i : {9, 11, 12, 13, 14, 15})
        if (c[i] > 2) return false;
    return c[16] <= 2;
}

Json DevSettings::toJson() const {
    Json j = Json::object();
    for (const auto& c : choices()) j[c.name] = this->*c.field;
    return j;
}

Result<DevSettings, JsonError> DevSettings::fromJson(const Json& json) {
    if (!json.is_object()) return fail(JsonError::wrongType);
    DevSettings out;
    for (const auto& c : choices()) {
        auto it = json.find(c.name);
        if (it == json.end() || it->is_null()) return fail(JsonError::missingKey);
        if (!it->is_number_integer()) return fail(JsonError::wrongType);
        out.*c.field = it->get<int64_t>();
    }
    return out;
}

// --- DJSystemSettings ------------------------------------------------------------------------------

const std::vector<D::Range>& DJSystemSettings::ranges() {
    static const std::vector<Range> r = {
        {"onAirDisplay", &D::onAirDisplay, 0, 1},       {"lcdBrightness", &D::lcdBrightness, 1, 5},
        {"quantize", &D::quantize, 0, 1},               {"autoCueLevel", &D::autoCueLevel, 0, 9},
        {"language", &D::language, 1, 18},             {"jogRingBrightness", &D::jogRingBrightness, 0, 2},
        {"jogRingIndicator", &D::jogRingIndicator, 0, 1}, {"slipFlashing", &D::slipFlashing, 0, 1},
        {"discSlotIllumination", &D::discSlotIllumination, 0, 2}, {"ejectLoadLock", &D::ejectLoadLock, 0, 1},
        {"sync", &D::sync, 0, 1},                       {"playMode", &D::playMode, 0, 1},
        {"quantizeBeatValue", &D::quantizeBeatValue, 0, 3}, {"hotCueAutoLoad", &D::hotCueAutoLoad, 0, 2},
        {"hotCueColor", &D::hotCueColor, 0, 1},         {"needleLock", &D::needleLock, 0, 1},
        {"timeModeRemain", &D::timeModeRemain, 0, 1},   {"jogModeVinyl", &D::jogModeVinyl, 0, 1},
        {"autoCue", &D::autoCue, 0, 1},                 {"masterTempo", &D::masterTempo, 0, 1},
        {"tempoRange", &D::tempoRange, 0, 3},           {"phaseMeter", &D::phaseMeter, 0, 1},
        {"vinylSpeedAdjust", &D::vinylSpeedAdjust, 0, 2}, {"jogDisplayMode", &D::jogDisplayMode, 0, 3},
        {"padBrightness", &D::padBrightness, 1, 4},     {"jogLcdBrightness", &D::jogLcdBrightness, 1, 5},
        {"waveformDivisions", &D::waveformDivisions, 0, 1}, {"gateCue", &D::gateCue, 0, 1},
        {"overwriteCueWithHotCue", &D::overwriteCueWithHotCue, 0, 1}, {"waveformPhaseMeter", &D::waveformPhaseMeter, 0, 1},
        {"beatJumpBeatValue", &D::beatJumpBeatValue, 0, 7}, {"channelFaderCurve", &D::channelFaderCurve, 0, 2},
        {"crossfaderCurve", &D::crossfaderCurve, 0, 2}, {"headphonesPreEQ", &D::headphonesPreEQ, 0, 1},
        {"monoSplitA", &D::monoSplitA, 0, 2},           {"monoSplitB", &D::monoSplitB, 0, 2},
        {"beatFxQuantize", &D::beatFxQuantize, 0, 1},   {"micLowCut", &D::micLowCut, 0, 1},
        {"talkOverMode", &D::talkOverMode, 0, 1},       {"talkOverLevel", &D::talkOverLevel, 0, 4},
        {"midiChannel", &D::midiChannel, 0, 15},        {"midiButtonType", &D::midiButtonType, 0, 1},
        {"displayBrightness", &D::displayBrightness, 0, 5}, {"indicatorBrightness", &D::indicatorBrightness, 0, 2},
        {"longFaderCurve", &D::longFaderCurve, 0, 2},   {"micEchoBeat", &D::micEchoBeat, 0, 7}};
    return r;
}

const std::array<std::pair<uint8_t, uint8_t>, 8> DJSystemSettings::micEchoFractions = {
    {{1, 8}, {1, 4}, {1, 2}, {3, 4}, {1, 1}, {2, 1}, {4, 1}, {8, 1}}};

DJSystemSettings DJSystemSettings::clamped() const {
    static const D defaults;
    D out = *this;
    for (const auto& r : ranges())
        if (out.*r.field < r.low || out.*r.field > r.high) out.*r.field = defaults.*r.field;
    return out;
}

Json DJSystemSettings::toJson() const {
    Json j = Json::object();
    for (const auto& r : ranges()) j[r.name] = this->*r.field;
    return j;
}

Result<DJSystemSettings, JsonError> DJSystemSettings::fromJson(const Json& json) {
    if (!json.is_object()) return fail(JsonError::wrongType);
    D out;
    for (const auto& r : ranges()) {
        auto it = json.find(r.name);
        if (it == json.end() || it->is_null()) return fail(JsonError::missingKey);
        if (!it->is_number_integer()) return fail(JsonError::wrongType);
        out.*r.field = it->get<int64_t>();
    }
    return out;
}

// --- Files -----------------------------------------------------------------------------------------

const std::array<MySettingsFiles::SlotDefine, 18> MySettingsFiles::kmxSlotDefines = {{{0, 2, false},
                                                                                       {0, 2, false},
                                                                                       {0, 1, false},
                                                                                       {0, 1, true},
                                                                                       {0, 1, false},
                                                                                       {0, 1, false},
                                                                                       {0, 1, false},
                                                                                       {0, 3, true},
                                                                                       {0, 15, false},
                                                                                       {0, 1, false},
                                                                                       {0, 5, false},
                                                                                       {0, 2, false},
                                                                                       {0, 2, false},
                                                                                       {0, 2, true},
                                                                                       {0, 2, false},
                                                                                       {4, 4, true},
                                                                                       {1, 8, false},
                                                                                       {1, 8, false}}};

uint16_t MySettingsFiles::crc16(SettingsView bytes) {
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 8;
            for (int b = 0; b < 8; ++b) c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
            t[i] = uint16_t(c);
        }
        return t;
    }();
    uint16_t crc = 0;
    for (uint8_t b : bytes) crc = uint16_t(crc << 8) ^ table[(crc >> 8 ^ b) & 0xFF];
    return crc;
}

uint32_t MySettingsFiles::get32(SettingsView b, int64_t at) {
    if (at < 0 || at + 4 > int64_t(b.size())) return 0;
    return uint32_t(b[size_t(at)]) | uint32_t(b[size_t(at + 1)]) << 8 | uint32_t(b[size_t(at + 2)]) << 16 |
           uint32_t(b[size_t(at + 3)]) << 24;
}

std::string MySettingsFiles::text(SettingsView b, int64_t at) {
    if (at < 0 || at + 32 > int64_t(b.size())) return {};
    size_t n = 0;
    while (n < 32 && b[size_t(at) + n] != 0) ++n;
    return sanitizeUTF8(std::string_view(reinterpret_cast<const char*>(b.data()) + at, n));
}

SettingsBytes MySettingsFiles::header(std::string_view brand, std::string_view software, std::string_view version) {
    SettingsBytes h(100, 0);
    putLE32(h, 0, 96);
    size_t at = 4;
    for (std::string_view t : {brand, software, version}) {
        const size_t n = std::min<size_t>(t.size(), 31);
        std::copy(t.begin(), t.begin() + long(n), h.begin() + long(at));
        at += 32;
    }
    return h;
}

SettingsBytes MySettingsFiles::mySettingData(const DJSystemSettings& s) {
    const D c = s.clamped();
    SettingsBytes b(40, 0);
    putLE32(b, 0, settingsMagic);
    putLE32(b, 4, 2);
    for (const auto& p : mySettingPlaces()) b[p.offset - 104] = uint8_t(0x80 + c.*p.field);
    for (size_t i : {13, 17, 18, 19}) b[i] = 0x01;
    return b;
}

SettingsBytes MySettingsFiles::mySetting2Data(const DJSystemSettings& s) {
    const D c = s.clamped();
    SettingsBytes b(40, 0);
    for (const auto& p : mySetting2Places()) b[p.offset - 104] = uint8_t(0x80 + c.*p.field);
    b[11] = 0x81;
    return b;
}

SettingsBytes MySettingsFiles::file(SettingsView body) {
    SettingsBytes f = header("HALVORN", "crateline", "0.001");
    appendLE32(f, 40);
    f.insert(f.end(), body.begin(), body.end());
    appendCRC(f, body);
    return f;
}

SettingsBytes MySettingsFiles::mySettingFile(const DJSystemSettings& s) { return file(mySettingData(s)); }
SettingsBytes MySettingsFiles::mySetting2File(const DJSystemSettings& s) { return file(mySetting2Data(s)); }

SettingsBytes MySettingsFiles::kmxSlots(const DJSystemSettings& s) {
    const D c = s.clamped();
    SettingsBytes slots(32, 0);
    for (const auto& [slot, field] : plainSlots()) slots[slot] = uint8_t(0x80 + c.*field);
    if (c.monoSplitA == 2) slots[13] = 0x82;
    else slots[3] = uint8_t(0x80 + c.monoSplitA);
    if (c.talkOverLevel == 4) slots[15] = 0x84;
    else slots[7] = uint8_t(0x80 + c.talkOverLevel);
    const auto& [num, den] = D::micEchoFractions[size_t(std::clamp<int64_t>(c.micEchoBeat, 0, 7))];
    slots[16] = uint8_t(0x80 + num);
    slots[17] = uint8_t(0x80 + den);
    return slots;
}

SettingsBytes MySettingsFiles::kmxMySettingFile(const DJSystemSettings& s) {
    SettingsBytes f = header("HalvornDJ", "crateline", "1.000");
    appendLE32(f, 52);
    appendLE32(f, settingsMagic);
    appendLE32(f, 1);
    appendLE32(f, 32);
    const SettingsBytes slots = kmxSlots(s);
    f.insert(f.end(), slots.begin(), slots.end());
    f.resize(f.size() + 8, 0);
    const SettingsBytes covered = f;
    appendCRC(f, covered);
    return f;
}

SettingsBytes MySettingsFiles::devSettingFile(int64_t waveformColor) {
    DevSettings settings;
    settings.waveformColor = waveformColor;
    return devSettingFile(settings);
}

SettingsBytes MySettingsFiles::devSettingFile(const DevSettings& settings) {
    const DevSettings d = settings.clamped();
    SettingsBytes f = header("HALVORN DJ", "crateline", "7.2.19");
    appendLE32(f, 32);
    SettingsBytes body(32, 0);
    putLE32(body, 0, settingsMagic);
    putLE32(body, 4, 1);
    body[8] = 1;
    body[9] = uint8_t(d.overviewWaveform);
    body[10] = uint8_t(d.waveformColor);
    body[11] = 1;
    body[12] = uint8_t(d.keyDisplay);
    body[13] = uint8_t(d.waveformPosition);
    body[14] = uint8_t(d.waveformDivisions);
    body[15] = uint8_t(d.jogImage);
    body[16] = uint8_t(d.showUsername);
    f.insert(f.end(), body.begin(), body.end());
    appendCRC(f, body);
    return f;
}

MySettingsFiles::Origin MySettingsFiles::origin(SettingsView d, std::string_view name) {
    const int64_t size = int64_t(d.size());
    auto checksumAt = [&](int64_t at, int64_t from, int64_t to) {
        return get32(d, at) == crc16(d.subspan(size_t(from), size_t(to - from)));
    };
    auto texts = [&](std::string_view brand, std::string_view software, std::optional<std::string_view> version) {
        const bool own = text(d, 4) == brand && text(d, 36) == software && (!version || text(d, 68) == *version);
        return own ? Origin::crateline : Origin::equipment;
    };
    if (name == mySetting || name == mySetting2) {
        if (size < 148 || get32(d, 0) != 96 || get32(d, 100) != 40 || !checksumAt(144, 104, 144)) return Origin::invalid;
        if (name == mySetting && get32(d, 104) != settingsMagic) return Origin::invalid;
        return texts("HALVORN", "crateline", "0.001");
    }
    if (name == kmxMySetting) {
        if (size < 160 || get32(d, 0) != 96 || get32(d, 104) != settingsMagic) return Origin::invalid;
        const int64_t L = get32(d, 100);
        if (L < 52 || size < L + 108 || !checksumAt(104 + L, 0, 104 + L)) return Origin::invalid;
        return texts("HalvornDJ", "crateline", "1.000");
    }
    if (name == devSetting) {
        if (size < 140 || get32(d, 0) != 96 || get32(d, 100) != 32 || !checksumAt(136, 104, 136)) return Origin::invalid;
        return texts("HALVORN DJ", "crateline", std::nullopt);
    }
    return Origin::invalid;
}

std::optional<SettingsBytes> MySettingsFiles::mergedMySetting(SettingsView drive, const DJSystemSettings& s) {
    if (origin(drive, mySetting) == Origin::invalid) return std::nullopt;
    SettingsBytes body(drive.begin() + 104, drive.begin() + 144);
    const SettingsBytes fresh = mySettingData(s);
    for (const auto& p : mySettingPlaces()) {
        const size_t i = p.offset - 104;
        body[i] = uint8_t((body[i] & 0x80) | (fresh[i] & 0x7F));
    }
    return file(body);
}

std::optional<SettingsBytes> MySettingsFiles::mergedMySetting2(SettingsView drive, const DJSystemSettings& s) {
    if (origin(drive, mySetting2) == Origin::invalid) return std::nullopt;
    return mySetting2File(s);
}

uint8_t MySettingsFiles::mergedKMXSlot(size_t index, uint8_t drive, uint8_t fresh) {
    if (index > 17) return fresh;
    const auto& row = kmxSlotDefines[index];
    const uint8_t v = fresh & 0x7F;
    if (flagged(fresh) && v >= row.lowest && v <= row.highest) return fresh;
    return row.mayBeEmpty ? fresh : drive;
}

std::optional<SettingsBytes> MySettingsFiles::mergedKMXMySetting(SettingsView drive, const DJSystemSettings& s) {
    if (origin(drive, kmxMySetting) == Origin::invalid) return std::nullopt;
    const SettingsBytes fresh = kmxMySettingFile(s);
    SettingsBytes old(drive.begin(), drive.end());
    const size_t L = get32(old, 100);  // the origin test keeps 104 + L within the data
    std::copy(fresh.begin(), fresh.begin() + 100, old.begin());
    std::copy(fresh.begin() + 104, fresh.begin() + 112, old.begin() + 104);
    for (size_t j = 116; j < 148; ++j) old[j] = mergedKMXSlot(j - 116, old[j], fresh[j]);
    old.resize(104 + L);
    const SettingsBytes covered = old;
    appendCRC(old, covered);
    return old;
}

std::optional<DJSystemSettings> MySettingsFiles::read(SettingsView d, std::string_view name, const DJSystemSettings& base) {
    if (origin(d, name) == Origin::invalid) return std::nullopt;
    D out = base;
    auto take = [&](size_t offset, int64_t D::*field) {
        if (flagged(d[offset])) out.*field = d[offset] & 0x7F;
    };
    if (name == mySetting) {
        for (const auto& p : mySettingPlaces()) take(p.offset, p.field);
    } else if (name == mySetting2) {
        for (const auto& p : mySetting2Places()) take(p.offset, p.field);
    } else if (name == kmxMySetting) {
        for (const auto& [slot, field] : plainSlots()) take(116 + slot, field);
        if (flagged(d[116 + 13])) out.monoSplitA = d[116 + 13] & 0x7F;
        else if (flagged(d[116 + 3])) out.monoSplitA = d[116 + 3] & 0x7F;
        if (flagged(d[116 + 7])) out.talkOverLevel = d[116 + 7] & 0x7F;
        else if (flagged(d[116 + 15])) out.talkOverLevel = 4;
        if (flagged(d[116 + 16]) && flagged(d[116 + 17])) {
            const std::pair<uint8_t, uint8_t> pair{uint8_t(d[116 + 16] & 0x7F), uint8_t(d[116 + 17] & 0x7F)};
            for (size_t i = 0; i < D::micEchoFractions.size(); ++i)
                if (D::micEchoFractions[i] == pair) out.micEchoBeat = int64_t(i);
        }
    } else {
        return std::nullopt;
    }
    return out.clamped();
}

// --- Link ------------------------------------------------------------------------------------------

SettingsBytes MySettingsLink::chunk(const DJSystemSettings& s, const std::optional<SettingsBytes>& extra) {
    SettingsBytes a = MySettingsFiles::mySettingData(s), b = MySettingsFiles::mySetting2Data(s);
    if (extra && extra->size() == 80) {
        std::array<bool, 40> ownA{}, ownB{};
        for (const auto& p : mySettingPlaces()) ownA[p.offset - 104] = true;
        for (const auto& p : mySetting2Places()) ownB[p.offset - 104] = true;
        for (size_t i = 0; i < 40; ++i) {
            if (!ownA[i]) a[i] = (*extra)[i];
            if (!ownB[i]) b[i] = (*extra)[40 + i];
        }
    }
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void MySettingsLink::checkInvalidFields(SettingsBytes& body) {
    static const D defaults;
    for (const auto& p : mySettingPlaces()) {
        const size_t i = p.offset - 104;
        if (i >= body.size() || !flagged(body[i])) continue;
        const auto* r = rangeOf(p.field);
        const int64_t v = body[i] & 0x7F;
        if (r && (v < r->low || v > r->high)) body[i] = uint8_t(0x80 + defaults.*p.field);
    }
}

MySettingsLink::Applied MySettingsLink::applyWrite(SettingsView payload, const DJSystemSettings& s, const std::optional<SettingsBytes>& extra) {
    SettingsBytes cur = chunk(s, extra);
    SettingsBytes w(payload.begin(), payload.end());
    if (w.size() < 80) w.resize(80, 0);
    const uint8_t start[8] = {0x78, 0x56, 0x34, 0x12, 0x02, 0, 0, 0};
    std::copy(start, start + 8, w.begin());
    for (size_t i = 40; i < 80; ++i)
        if (flagged(w[i])) cur[i] = w[i];
    std::copy(w.begin(), w.begin() + 8, cur.begin());
    for (size_t i = 8; i < 40; ++i)
        if (flagged(w[i])) cur[i] = uint8_t((cur[i] & 0x80) | (w[i] & 0x7F));
    SettingsBytes p(cur.begin(), cur.begin() + 40);
    checkInvalidFields(p);
    std::copy(p.begin(), p.end(), cur.begin());
    const D s1 = MySettingsFiles::read(MySettingsFiles::file(p), MySettingsFiles::mySetting, s).value_or(s);
    const SettingsBytes second(cur.begin() + 40, cur.end());
    const D s2 = MySettingsFiles::read(MySettingsFiles::file(second), MySettingsFiles::mySetting2, s1).value_or(s1);
    return {s2, cur};
}

SettingsBytes MySettingsLink::devChunk(const DevSettings& dev, const std::optional<SettingsBytes>& extra, int kind) {
    const DevSettings d = kind == 4 ? dev : DevSettings();
    const SettingsBytes f = MySettingsFiles::devSettingFile(d);
    SettingsBytes body(f.begin() + 104, f.begin() + 136);
    if (kind == 4 && extra && extra->size() == 32)
        for (size_t i = 0; i < 32; ++i)
            if (std::find(devSettingPage.begin(), devSettingPage.end(), 104 + i) == devSettingPage.end()) body[i] = (*extra)[i];
    return body;
}

std::optional<MySettingsLink::DevApplied> MySettingsLink::applyDevWrite(SettingsView payload, const DevSettings& dev,
                                                                        const std::optional<SettingsBytes>& extra) {
    if (payload.size() < 32) return std::nullopt;
    SettingsBytes w(payload.begin(), payload.end());
    const uint8_t start[8] = {0x78, 0x56, 0x34, 0x12, 0x01, 0, 0, 0};
    std::copy(start, start + 8, w.begin());
    if (!DevSettings::isValidChunk(w)) return std::nullopt;
    // The chunk test lets 0 and a jog image of 2 pass; no such value may reach the settings.
    DevSettings written;
    written.overviewWaveform = w[9];
    written.waveformColor = w[10];
    written.keyDisplay = w[12];
    written.waveformPosition = w[13];
    written.waveformDivisions = w[14];
    written.jogImage = w[15];
    written.showUsername = w[16];
    const DevSettings settings = written.clamped();
    SettingsBytes cur = devChunk(dev, extra, 4);
    std::copy(w.begin(), w.begin() + 8, cur.begin());
    cur[8] = 1;
    cur[9] = uint8_t(settings.overviewWaveform);
    cur[10] = uint8_t(settings.waveformColor);
    cur[11] = w[11];
    cur[12] = uint8_t(settings.keyDisplay);
    cur[13] = uint8_t(settings.waveformPosition);
    cur[14] = uint8_t(settings.waveformDivisions);
    cur[15] = uint8_t(settings.jogImage);
    cur[16] = uint8_t(settings.showUsername);
    return DevApplied{settings, cur};
}

}  // namespace sorvane
