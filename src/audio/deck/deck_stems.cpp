#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/deck/deck_units.h"
#include "audio/deck/stem_set.h"

namespace sorvane {

void StemSettings::heard(int onMask, int soloPart, const float lv[4], float out[4]) const {
    for (int k = 0; k < 4; ++k) {
        const int p = (!fourStems && k == stemBass) ? stemInst : k;
        const bool on = soloPart >= 0 ? soloPart == p : ((onMask >> p) & 1) != 0;
        out[k] = on ? lv[p] : 0.0f;
    }
}

DeckStems::DeckStems(double sampleRate) {
    const double tenMs = std::isfinite(sampleRate) ? std::max(sampleRate * 0.01, 1.0) : 1.0;
    step = 1.0 / tenMs;
    lookahead = 2 * tenMs + 8;
}

void DeckStems::attach(RefCounted* object, const StemSet* stems, int64_t trackFrames) {
    set = object;
    source.reset();
    live = false;
    safeLo = 1;
    safeHi = -1;
    readyFrom_ = 1;
    readyTo_ = 0;
    if (stems && stems->track() && stems->track()->frames() == trackFrames) {
        source = stems->source();
        scales[0] = stems->scale(StemKind::vocal);
        scales[1] = stems->scale(StemKind::drums);
        scales[2] = stems->scale(StemKind::bass);
        coefficients(gains, *source);
        fx_ = *source;
    }
}

void DeckStems::detach() {
    set = nullptr;
    source.reset();
    std::fill(std::begin(gains), std::end(gains), 1.0f);
    safeLo = 1;
    safeHi = -1;
    readyFrom_ = 1;
    readyTo_ = 0;
    live = false;
}

bool DeckStems::wantsMixing() const {
    if (!source) return false;
    for (int k = 0; k < 4; ++k)
        if (target[k] != 1.0f || gains[k] != 1.0f) return true;
    return false;
}

int DeckStems::fxSplitMask(int mask) const {
    if (!source) return 0;
    int m = mask & 15;
    if (!settings.fourStems) m = (m & ~4) | ((m & 2) ? 4 : 0);
    return (m == 0 || m == 15) ? 0 : m;
}

// The track holds every part, so the instrumental part is the track less the three stems:
// Σ g·part = gI·track + (gV − gI)·vocal + (gB − gI)·bass + (gD − gI)·drums.
void DeckStems::coefficients(const float g[4], StemSource& s) const {
    const float gi = g[stemInst];
    s.cO = gi;
    s.cV = (g[stemVocal] - gi) * scales[0];
    s.cD = (g[stemDrums] - gi) * scales[1];
    s.cB = (g[stemBass] - gi) * scales[2];
}

void DeckStems::prepareBlock(int frames, int splitMask) {
    if (!source) return;
    const float most = float(std::max(step * std::max(frames, 0), 0.0));
    for (int k = 0; k < 4; ++k) gains[k] += std::clamp(target[k] - gains[k], -most, most);
    coefficients(gains, *source);
    float g[4];
    for (int k = 0; k < 4; ++k) g[k] = (splitMask >> k) & 1 ? gains[k] : 0.0f;
    fx_ = *source;
    coefficients(g, fx_);
    live = true;
}

bool DeckStems::readyAt(double at) {
    // A ready chunk stays ready while the set is attached, so the last one found is remembered.
    if (at >= readyFrom_ && at < readyTo_) return true;
    if (!source || !(at >= 0) || at >= double(source->limit)) return false;
    const int64_t c = int64_t(at) / source->chunkFrames;
    if (!source->chunkReady(c)) return false;
    safeLo = safeHi = int(std::min<int64_t>(c, INT32_MAX));
    readyFrom_ = double(c * source->chunkFrames);
    readyTo_ = double(std::min((c + 1) * source->chunkFrames, source->limit));
    return true;
}

const StemSource* DeckStems::next(double at) { return readyAt(at) ? &*source : nullptr; }

const StemSource* DeckStems::fxSource(double at) { return readyAt(at) ? &fx_ : nullptr; }

void DeckStems::apply(Control c, int part, bool on, float value) {
    const bool partOk = part >= 0 && part <= 3 && (settings.fourStems || part != stemBass);
    switch (c) {
    case Control::press:
        if (!partOk) return;
        if (settings.solo) soloPart = soloPart == part ? -1 : part;
        else onMask ^= 1 << part;
        break;
    case Control::setOn:
        if (!partOk) return;
        onMask = on ? (onMask | (1 << part)) : (onMask & ~(1 << part));
        break;
    case Control::solo: soloPart = partOk ? part : -1; break;
    case Control::level:
        if (!partOk || std::isnan(value)) return;
        levels[part] = std::clamp(value, 0.0f, 2.0f);
        break;
    case Control::reset:
        onMask = 15;
        soloPart = -1;
        std::fill(std::begin(levels), std::end(levels), 1.0f);
        break;
    }
    recompute();
}

void DeckStems::recompute() { settings.heard(onMask, soloPart, levels, target); }

}  // namespace sorvane
