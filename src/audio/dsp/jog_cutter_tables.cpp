#include "audio/dsp/jog_cutter_tables.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <numbers>

#include "audio/engine/permanent_memory.h"

namespace sorvane {

namespace {

// Range first, then order, for one list.
std::optional<std::string> checkTimes(const std::vector<double>& times) {
    for (double t : times)
        if (!(std::isfinite(t) && t >= 0 && t <= 60000)) return std::string("a time out of range");
    for (size_t i = 1; i < times.size(); ++i)
        if (times[i] < times[i - 1]) return std::string("times not in order");
    return std::nullopt;
}

}  // namespace

std::optional<std::string> JogCutterTable::problem() const {
    if (scratchTimeMs.size() != scratchSpeed.size())
        return "scratch times " + std::to_string(scratchTimeMs.size()) + " / speeds " +
               std::to_string(scratchSpeed.size());
    if (touchTimeMs.size() != touchFlags.size()) return std::string("touch times / flags");
    if (muteTimeMs.size() != muteFlags.size()) return std::string("mute times / flags");
    for (const auto* list : {&scratchTimeMs, &touchTimeMs, &muteTimeMs})
        if (auto p = checkTimes(*list)) return p;
    for (float s : scratchSpeed)
        if (!(std::isfinite(s) && std::fabs(s) <= 100.0f)) return std::string("a speed out of range");
    return std::nullopt;
}

bool JogCutterBank::installable(const std::vector<JogCutterTable>& tables) {
    if (tables.size() != size_t(JogCutter::tables)) return false;
    return std::none_of(tables.begin(), tables.end(), [](const JogCutterTable& t) { return t.problem().has_value(); });
}

std::unique_ptr<JogCutterBank> JogCutterBank::make(const std::vector<JogCutterTable>& tables) {
    uint64_t nd = 0, nf = 0, nb = 0;
    for (const auto& t : tables) {
        nd += t.scratchTimeMs.size() + t.touchTimeMs.size() + t.muteTimeMs.size();
        nf += t.scratchSpeed.size();
        nb += t.touchFlags.size() + t.muteFlags.size();
    }
    // Every start and count is at most the block totals.
    if (nd > uint64_t(INT32_MAX) || nf > uint64_t(INT32_MAX) || nb > uint64_t(INT32_MAX) ||
        tables.size() > size_t(INT32_MAX) / JogCutterBankView::fieldCount)
        return nullptr;

    auto* doubles = allocatePermanentArray<double>(nd);
    auto* floats = allocatePermanentArray<float>(nf);
    auto* flags = allocatePermanentArray<uint8_t>(nb);
    auto* desc = allocatePermanentArray<int32_t>(tables.size() * JogCutterBankView::fieldCount);
    int32_t d = 0, f = 0, b = 0;
    int32_t* out = desc;
    auto putTimes = [&](const std::vector<double>& v) {
        *out++ = d;
        *out++ = int32_t(v.size());
        for (double x : v) doubles[d++] = x;
    };
    auto putFlags = [&](const std::vector<bool>& v) {
        *out++ = b;
        *out++ = int32_t(v.size());
        for (bool x : v) flags[b++] = x ? 1 : 0;
    };
    for (const auto& t : tables) {
        putTimes(t.scratchTimeMs);
        *out++ = f;
        *out++ = int32_t(t.scratchSpeed.size());
        for (float x : t.scratchSpeed) floats[f++] = x;
        putTimes(t.touchTimeMs);
        putFlags(t.touchFlags);
        putTimes(t.muteTimeMs);
        putFlags(t.muteFlags);
    }
    std::unique_ptr<JogCutterBank> bank(new JogCutterBank());
    bank->view_ = JogCutterBankView{doubles, floats, flags, desc, int64_t(tables.size())};
    return bank;
}

int64_t JogCutter::samples(double ms, double sampleRate, double inverseBPM) {
    const double v = ms * 0.12 * sampleRate * inverseBPM;
    if (!std::isfinite(v) || std::fabs(v) >= 2000000000.0) return 0;
    return int64_t(std::nearbyint(v));  // the default rounding: halves to even
}

float JogCutter::triggerBPM(double deckBPM, const JogCutterMaster& master) const {
    float bpm = float(master.exists ? master.bpm : deckBPM);
    if (!(bpm > 0) || !std::isfinite(bpm)) return 120;
    if (halveSpeed && bpm >= thresholdBPM) bpm *= 0.5f;
    return bpm;
}

namespace {
int64_t barIndex(double beats) {
    const double q = beats / 4.0;
    if (!std::isfinite(q)) return std::signbit(q) ? INT32_MIN : INT32_MAX;
    return int64_t(std::clamp(q, -2000000000.0, 2000000000.0));
}
}  // namespace

bool JogCutter::startsNow(double trigger, const JogCutterMaster& master) {
    if (!(master.exists && !master.isSelf && master.valid)) return true;
    if (!std::isfinite(trigger)) return true;
    const double q = trigger / 4.0;
    if (std::fabs(q - std::round(q)) <= 2.220446049250313e-16) return true;
    return barIndex(master.position) != barIndex(trigger);
}

bool JogCutter::spinTakesOver(double speed, double normal) {
    if ((normal >= 0 && speed < 0) || (normal < 0 && speed >= 0)) return true;
    return normal >= 0 ? speed > normal : speed < normal;
}

std::optional<int> JogCutter::index(int64_t v) {
    if (v < 0) return std::nullopt;
    if (v >= 112) v = v % 112 + 6;
    if (v <= 12) return int(v);
    return std::nullopt;
}

int64_t JogCutterAttenuator::lengthFor(double sampleRate) {
    if (std::isnan(sampleRate)) sampleRate = 0;
    const int64_t rate = int64_t(std::clamp(sampleRate, 0.0, 10000000.0));
    return int64_t(std::nearbyint(float(rate) * 0.001f));
}

float JogCutterAttenuator::gain(int64_t i, int64_t length) {
    if (length < 2) return 1;
    return float(0.5 + 0.5 * std::sin(double(i) * std::numbers::pi / double(length - 1) - std::numbers::pi / 2));
}

void JogCutterAttenuator::setRate(double sampleRate, bool open) {
    const int64_t l = lengthFor(sampleRate);
    if (l == length && index >= 0) return;
    length = l;
    index = open ? std::max<int64_t>(l - 1, 0) : 0;
    state = 0;
}

void JogCutterAttenuator::block(bool muted) {
    if (length <= 0) return;
    if (muted) {
        state = index != 0 ? 1 : 0;
        return;
    }
    const bool opening = index < length - 1;
    if (state == 1)
        state = opening ? 2 : 0;
    else if (opening)
        state = 2;
}

float JogCutterAttenuator::next() {
    if (length < 2) return 1;
    if (state == 2) {
        if (index < length - 1) return gain(index++, length);
        state = 0;
        return 1;
    }
    if (state == 1) {
        if (index > 0) return gain(index--, length);
        state = 0;
        return 0;
    }
    if (index < 0) return 0;
    return gain(std::min(index, length - 1), length);
}

}  // namespace sorvane
