#include "audio/deck/mix_point_link.h"

#include <cmath>

#include "audio/deck/deck_voice.h"
#include "audio/deck/track_buffer.h"
#include "audio/engine/engine_command.h"

namespace sorvane {

using Refusal = MixPointLinkState::Refusal;
using Event = MixPointLinkState::CancelEvent;
using Phase = MixPointLinkPair::Phase;

// ---- State queries -------------------------------------------------------------------------------

MixPointLinkPair MixPointLinkState::link(int deck) const {
    switch (deck) {
    case 1: return linkA;
    case 2: return linkB;
    case 3: return linkC;
    case 4: return linkD;
    default: return {};
    }
}

MixPointLinkPair* MixPointLinkState::pair(int deck) {
    switch (deck) {
    case 1: return &linkA;
    case 2: return &linkB;
    case 3: return &linkC;
    case 4: return &linkD;
    default: return nullptr;
    }
}

int MixPointLinkState::outDeckFeeding(int deck) const {
    if (deck <= 0) return 0;
    for (int k = 1; k <= 4; ++k)
        if (link(k).inDeck == deck) return k;
    return 0;
}

bool MixPointLinkState::waitsForLink(int deck) const {
    for (int k = 1; k <= 4; ++k) {
        const auto p = link(k);
        if (p.inDeck == deck && p.isAuto && p.phase == MixPointLinkPair::Phase::waiting) return true;
    }
    return false;
}

int MixPointLinkState::linkOutDeck(int deck) const {
    if (deck < 1 || deck > 4) return outDeck;
    if (link(deck).inDeck > 0) return deck;
    if (const int k = outDeckFeeding(deck)) return k;
    return outDeck;
}

double MixPointLinkState::point(int deck) const {
    if (const auto own = link(deck); own.outPoint >= 0) return own.outPoint;
    if (const int k = outDeckFeeding(deck); k && link(k).inPoint >= 0) return link(k).inPoint;
    if (deck >= 1 && deck == inDeck && outDeck == 0) return pendingInPoint;
    return -1;
}

const char* mixPointRefusalKey(Refusal r) {
    switch (r) {
    case Refusal::disabled: return "mpl.refusal.disabled";
    case Refusal::empty: return "mpl.refusal.empty";
    case Refusal::outNotPlaying: return "mpl.refusal.outNotPlaying";
    case Refusal::inNotStopped: return "mpl.refusal.inNotStopped";
    case Refusal::sameDeck: return "mpl.refusal.sameDeck";
    case Refusal::noPoints: return "mpl.refusal.noPoints";
    default: return nullptr;
    }
}

// ---- Commands ------------------------------------------------------------------------------------

MixPointControl MixPointControl::settings(bool enabled, bool autoSwitch, bool defaultMixIn) {
    MixPointControl c;
    c.kind = Kind::settings;
    c.flag = enabled;
    c.autoSwitch = autoSwitch;
    c.defaultMixIn = defaultMixIn;
    return c;
}

MixPointControl MixPointControl::of(Kind kind, int deck, bool flag, double seconds) {
    MixPointControl c;
    c.kind = kind;
    c.deck = deck;
    c.flag = flag;
    c.seconds = seconds;
    return c;
}

EngineCommand MixPointControl::command() const {
    EngineCommand c = EngineCommand::nested(CommandKind::mixPoint, deck, uint8_t(kind));
    c.p.nested.flag = flag;
    c.p.nested.i0 = autoSwitch ? 1 : 0;
    c.p.nested.i1 = defaultMixIn ? 1 : 0;
    c.p.nested.d0 = seconds;
    return c;
}

MixPointControl MixPointControl::from(const EngineCommand& command) {
    const auto& n = command.p.nested;
    MixPointControl c;
    c.kind = n.sub <= uint8_t(Kind::cancelAll) ? Kind(n.sub) : Kind::cancelAll;
    c.deck = n.deck;
    c.flag = n.flag;
    c.autoSwitch = n.i0 != 0;
    c.defaultMixIn = n.i1 != 0;
    c.seconds = n.d0;
    return c;
}

// ---- Unit ----------------------------------------------------------------------------------------

MixPointLinkUnit::DeckBefore MixPointLinkUnit::DeckBefore::of(const DeckVoice& v) {
    return {v.playing, v.previewing && !v.playing, v.loopActive, v.synced, v.position, v.tempo};
}

MixPointLinkUnit::MixPointLinkUnit(int deckCount, double sampleRate)
    : deckCount_(std::clamp(deckCount, 0, 4)), sampleRate_(sampleRate > 0 ? sampleRate : 44100) {
    (void)published_.tryPublish(s);
}

void MixPointLinkUnit::refuse(Refusal r) {
    s.refusal = r;
    ++s.refusalSerial;
}

void MixPointLinkUnit::clearAll() {
    s.linkA = s.linkB = s.linkC = s.linkD = {};
    s.outDeck = s.inDeck = 0;
    s.pendingInPoint = -1;
    s.startedMask = 0;
}

bool MixPointLinkUnit::anyActive() const {
    for (int k = 1; k <= 4; ++k)
        if (active(s.link(k))) return true;
    return false;
}

bool MixPointLinkUnit::anyInDeck() const {
    for (int k = 1; k <= 4; ++k)
        if (s.link(k).inDeck > 0) return true;
    return false;
}

bool MixPointLinkUnit::watching() const { return s.enabled && anyInDeck(); }

void MixPointLinkUnit::apply(const MixPointControl& c, DeckVoice* const* decks, const EngineTuning& tuning) {
    using K = MixPointControl::Kind;
    if (c.kind == K::settings) {
        if (!c.flag) clearAll();
        if (c.defaultMixIn != s.defaultMixIn || c.flag != s.enabled) s.mixInMode = c.defaultMixIn;
        s.enabled = c.flag;
        s.autoSwitch = c.autoSwitch;
        s.defaultMixIn = c.defaultMixIn;
        return;
    }
    if (c.kind == K::bpmSyncAutoChange) {
        s.bpmSyncAutoChange = c.flag;
        return;
    }
    if (!s.enabled) {
        refuse(Refusal::disabled);
        return;
    }
    switch (c.kind) {
    case K::mode: s.mixInMode = c.flag; return;
    case K::selectDeck: (void)select(c.deck, decks); return;
    case K::point: setPoint(c.deck, c.seconds, decks); return;
    case K::step: step(c.deck, c.flag, decks); return;
    case K::clear: clear(c.deck); return;
    case K::link: pressLink(s.linkOutDeck(c.deck), decks, tuning); return;
    case K::silent: {
        const int k = s.linkOutDeck(c.deck);
        MixPointLinkPair* p = k >= 1 && k <= deckCount_ ? s.pair(k) : nullptr;
        if (!p || p->inDeck <= 0) return refuse(Refusal::noPoints);
        p->silent = c.flag;
        return;
    }
    case K::silentEnd: {
        if (s.outDeck < 1 || s.outDeck > deckCount_ || !std::isfinite(c.seconds)) return;
        MixPointLinkPair* p = s.pair(s.outDeck);
        if (p->inPoint < 0) return refuse(Refusal::noPoints);
        p->silentEnd = c.seconds < 0 ? -1 : std::min(c.seconds, p->inPoint);
        return;
    }
    case K::cancelAll:
        for (int k = 1; k <= deckCount_ && anyActive(); ++k) {
            int target = s.link(k).inDeck > 0 ? k : feeding(k);
            if (target == 0) continue;
            if (cancelPair(target, true)) record(Event::all);
        }
        return;
    default: return;
    }
}

bool MixPointLinkUnit::select(int d, DeckVoice* const* decks) {
    DeckVoice* v = deck(decks, d);
    if (!v || !v->track) {
        refuse(Refusal::empty);
        return false;
    }
    const bool playing = v->playing || v->previewing;
    if (s.mixInMode) {
        if (d == s.outDeck) return refuse(Refusal::sameDeck), false;
        if (playing && d != s.inDeck) return refuse(Refusal::inNotStopped), false;
        if (s.outDeck >= 1 && s.outDeck <= deckCount_) {
            MixPointLinkPair* p = s.pair(s.outDeck);
            if (p->inDeck != d) {
                const double out = p->outPoint;
                *p = {};
                p->inDeck = d;
                p->outPoint = out;
            }
        } else if (d != s.inDeck) {
            s.pendingInPoint = -1;
        }
        s.inDeck = d;
    } else {
        const bool waits = s.waitsForLink(d);
        if (d == s.inDeck && !waits) return refuse(Refusal::sameDeck), false;
        if (!playing && !waits) return refuse(Refusal::outNotPlaying), false;
        MixPointLinkPair* own = s.pair(d);
        if (own->inDeck > 0) {
            s.inDeck = own->inDeck;
        } else if (d == s.inDeck || s.inDeck < 1 || s.inDeck > deckCount_ || s.outDeck != 0) {
            s.inDeck = 0;
        } else {
            own->inDeck = s.inDeck;
            own->inPoint = s.pendingInPoint;
        }
        s.pendingInPoint = -1;
        s.outDeck = d;
    }
    s.refusal = Refusal::none;
    return true;
}

void MixPointLinkUnit::setPoint(int d, double seconds, DeckVoice* const* decks) {
    DeckVoice* v = deck(decks, d);
    if (!v || !v->track || !std::isfinite(seconds)) return refuse(Refusal::empty);
    const double last = double(std::max<int64_t>(v->track->frames() - 1, 0)) / sampleRate_;
    const double t = std::clamp(seconds, 0.0, last);
    if (d != s.outDeck && d != s.inDeck && !select(d, decks)) return;
    if (d == s.outDeck) {
        s.pair(d)->outPoint = t;
        if (s.autoSwitch) s.mixInMode = true;
        return;
    }
    if (s.outDeck < 1 || s.outDeck > deckCount_) {
        s.pendingInPoint = t;
    } else {
        MixPointLinkPair* p = s.pair(s.outDeck);
        p->inPoint = t;
        if (p->silentEnd >= 0 && t < p->silentEnd) p->silentEnd = -1;
    }
    if (s.autoSwitch) s.mixInMode = false;
}

void MixPointLinkUnit::step(int d, bool forward, DeckVoice* const* decks) {
    DeckVoice* v = deck(decks, d);
    if (!v || !v->track) return refuse(Refusal::empty);
    double cands[32];
    int n = 0;
    for (double h : v->hotCues)
        if (h >= 0) cands[n++] = h;
    for (double m : v->memoryCues) {
        if (m < 0) break;
        cands[n++] = m;
    }
    double target;
    if (n == 0) {
        target = v->cuePoint;
    } else {
        const double pt = s.point(d);
        const double current = pt * sampleRate_;
        const double tol = 0.001 * sampleRate_;
        double smallest = cands[0], largest = cands[0];
        for (int i = 0; i < n; ++i) {
            smallest = std::min(smallest, cands[i]);
            largest = std::max(largest, cands[i]);
        }
        std::optional<double> best;
        if (forward) {
            for (int i = 0; i < n; ++i)
                if (cands[i] > current + tol && (!best || cands[i] < *best)) best = cands[i];
            target = best.value_or(smallest);
        } else {
            if (pt >= 0)
                for (int i = 0; i < n; ++i)
                    if (cands[i] < current - tol && (!best || cands[i] > *best)) best = cands[i];
            target = best.value_or(largest);
        }
    }
    setPoint(d, target / sampleRate_, decks);
}

void MixPointLinkUnit::clear(int d) {
    if (d < 1 || d > deckCount_) return;
    MixPointLinkPair* own = s.pair(d);
    if (own->outPoint >= 0 || own->isAuto) {
        own->outPoint = -1;
        own->isAuto = false;
        own->phase = Phase::waiting;
        own->startOut = own->startIn = -1;
    }
    for (int k = 1; k <= 4; ++k) {
        MixPointLinkPair* p = s.pair(k);
        if (p->inDeck != d) continue;
        p->inPoint = -1;
        p->isAuto = false;
        p->phase = Phase::waiting;
        p->silentEnd = -1;
        p->startOut = p->startIn = -1;
    }
    if (d == s.inDeck && s.outDeck == 0) s.pendingInPoint = -1;
}

// ---- Automation ----------------------------------------------------------------------------------

double MixPointLinkUnit::deckSpeed(const DeckVoice& v) const {
    if (v.synced && v.syncRate) return std::min(*v.syncRate, 2.0);
    return std::clamp(1 + v.tempo * v.tempoRange, 0.0, 2.0);
}

bool MixPointLinkUnit::speeds(const MixPointLinkPair& p, DeckVoice* const* decks, int k, double& out, double& in) const {
    const DeckVoice* o = deck(decks, k);
    const DeckVoice* i = deck(decks, p.inDeck);
    if (!o || !i) return false;
    out = deckSpeed(*o);
    in = i->synced && i->syncRate ? *i->syncRate : 1 + i->tempo * i->tempoRange;
    if (!std::isfinite(in) || in < 0) return false;
    if (in > 2 && out > 0.000001) in = 2;
    return out > 0.000001 && in > 0.000001;
}

std::optional<double> MixPointLinkUnit::alignedPosition(int k, const MixPointLinkPair& p, DeckVoice* const* decks) const {
    double out, in;
    if (!speeds(p, decks, k, out, in)) return std::nullopt;
    const double r = p.inPoint * sampleRate_ - in * ((p.outPoint * sampleRate_ - deck(decks, k)->position) / out);
    if (!std::isfinite(r)) return std::nullopt;
    return r;
}

void MixPointLinkUnit::startDeck(DeckVoice& v, int d, double frames, const EngineTuning& tuning) {
    v.apply(EngineCommand::deckDouble(CommandKind::seek, d, frames / sampleRate_), tuning);
    if (!v.playing) v.apply(EngineCommand::deckOnly(CommandKind::playPause, d), tuning);
}

void MixPointLinkUnit::realign(int k, MixPointLinkPair& p, DeckVoice* const* decks, const EngineTuning& tuning) {
    DeckVoice* in = deck(decks, p.inDeck);
    if (!in) return;
    if (auto pos = alignedPosition(k, p, decks); pos && *pos >= 0) {
        in->apply(EngineCommand::deckDouble(CommandKind::seek, p.inDeck, *pos / sampleRate_), tuning);
        ++p.corrections;
    }
}

void MixPointLinkUnit::pressLink(int k, DeckVoice* const* decks, const EngineTuning& tuning) {
    MixPointLinkPair* p = k >= 1 && k <= deckCount_ ? s.pair(k) : nullptr;
    DeckVoice* in = p ? deck(decks, p->inDeck) : nullptr;
    if (!p || !in || p->outPoint < 0 || p->inPoint < 0) return refuse(Refusal::noPoints);
    if (!p->isAuto) {
        if (!p->prepared) {
            armed_ = false;
            const double cueMs = std::round(in->cuePoint / sampleRate_ * 1000);
            const double inMs = std::round(p->inPoint * 1000);
            if (cueMs != inMs) {
                in->placeRealTimeCue(p->inPoint * sampleRate_);
                p->prepared = true;
                return;
            }
            p->prepared = true;
        }
        armed_ = true;
        const bool inRuns = in->playing || in->previewing;
        if (p->startIn >= 0 && inRuns) {
            realign(k, *p, decks, tuning);
            p->phase = Phase::playing;
            p->isAuto = true;
        } else {
            p->isAuto = true;
            p->phase = inRuns ? Phase::playing : Phase::waiting;
            p->startOut = p->startIn = -1;
        }
        return;
    }
    if (p->phase == Phase::playing) realign(k, *p, decks, tuning);
    else if (p->phase == Phase::done) {
        p->phase = Phase::waiting;
        p->startOut = p->startIn = -1;
    }
}

bool MixPointLinkUnit::onGrid(const DeckVoice& v, double seconds) const {
    if (!v.track || !(v.gridBPM > 0)) return false;
    double beatTime;
    if (v.map) {
        const double b = std::floor(v.map->beat(seconds));
        beatTime = v.map->time(b);
    } else {
        const double len = 60.0 / v.gridBPM;
        beatTime = v.gridFirstBeat + std::floor((seconds - v.gridFirstBeat) / len) * len;
    }
    return std::isfinite(beatTime) && std::fabs(seconds - beatTime) <= 0.001;
}

std::optional<int> MixPointLinkUnit::process(DeckVoice* const* decks, const EngineTuning& tuning) {
    std::optional<int> master;
    if (!s.enabled) return master;
    for (int k = 1; k <= deckCount_; ++k) {
        DeckVoice* out = decks[k - 1];
        const double now = out->track ? out->position : -1;
        const double previous = lastOut_[k - 1];
        lastOut_[k - 1] = now;
        MixPointLinkPair& p = *s.pair(k);
        if (!p.isAuto || p.inDeck < 1 || p.inDeck > deckCount_ || p.outPoint < 0 || p.inPoint < 0) continue;
        DeckVoice* in = decks[p.inDeck - 1];
        if (!out->track || !in->track) {
            p.isAuto = false;
            continue;
        }
        if (p.phase == Phase::waiting) {
            if (in->playing || in->previewing) {
                p.phase = Phase::playing;
                continue;
            }
            if (!out->playing || out->reverse) continue;
            double outSpeed, inSpeed;
            if (!speeds(p, decks, k, outSpeed, inSpeed)) continue;
            const double startAt = p.inPoint * sampleRate_ - inSpeed * ((p.outPoint * sampleRate_ - now) / outSpeed);
            if (!std::isfinite(startAt) || startAt < 0) continue;
            if (previous >= 0 && now - previous > 0.1 * sampleRate_) {
                p.phase = Phase::playing;  // jumped past the start: no automatic start
                continue;
            }
            startDeck(*in, p.inDeck, startAt, tuning);
            const int i = p.inDeck - 1;
            if (p.silent && startAt < p.silentUntil() * sampleRate_) silentGain_[i] = silentTarget_[i] = 0;
            s.startedMask = uint8_t(s.startedMask | (1u << i));
            p.startOut = now / sampleRate_;
            p.startIn = startAt / sampleRate_;
            p.phase = Phase::playing;
            // Master and sync hand-over.
            if (!in->synced) {
                in->justStarted = false;
                continue;
            }
            armed_ = false;
            if (!(in->gridBPM > 0) || !in->track) {
                in->justStarted = false;
                continue;
            }
            const bool both = onGrid(*out, p.outPoint) && onGrid(*in, p.inPoint);
            if (both && (!out->map || !s.bpmSyncAutoChange)) continue;
            master = k - 1;
            in->justStarted = false;
            in->linkBpmOnly = true;
        } else if (p.phase == Phase::playing) {
            if ((out->playing || out->previewing) && now >= p.outPoint * sampleRate_) {
                p.phase = Phase::done;
                p.isAuto = false;
                p.prepared = false;
            }
        }
    }
    return master;
}

void MixPointLinkUnit::prepareSilence(int i, double position) {
    if (i < 0 || i >= deckCount_) return;
    float target = 1;
    if (s.enabled)
        for (int k = 1; k <= 4; ++k) {
            const auto p = s.link(k);
            if (p.inDeck == i + 1 && p.silent && p.phase != Phase::done && p.inPoint >= 0 &&
                position < p.silentUntil() * sampleRate_)
                target = 0;
        }
    silentTarget_[i] = target;
}

void MixPointLinkUnit::applySilence(int i, float* left, float* right, int n, float* sendLeft, float* sendRight) {
    if (i < 0 || i >= deckCount_ || n <= 0) return;
    const float from = silentGain_[i], to = silentTarget_[i];
    if (from == 1 && to == 1) return;
    for (int j = 0; j < n; ++j) {
        const float g = from + float(j + 1) * (to - from) / float(n);
        left[j] *= g;
        right[j] *= g;
        if (sendLeft && sendRight) {
            sendLeft[j] *= g;
            sendRight[j] *= g;
        }
    }
    silentGain_[i] = to;
}

bool MixPointLinkUnit::cancelPair(int k, bool hard) {
    MixPointLinkPair* p = s.pair(k);
    if (!p) return false;
    const MixPointLinkPair before = *p;
    if (p->inDeck >= 1 && p->inDeck <= deckCount_) s.startedMask = uint8_t(s.startedMask & ~(1u << (p->inDeck - 1)));
    p->isAuto = false;
    p->phase = Phase::waiting;
    p->prepared = false;
    if (hard) {
        p->outPoint = p->inPoint = -1;
        p->silent = false;
        p->silentEnd = -1;
        p->startOut = p->startIn = -1;
    }
    return !(before == *p);
}

void MixPointLinkUnit::record(Event e) {
    s.lastCancel = e;
    ++s.cancels;
}

void MixPointLinkUnit::cancel(int d, bool hard, Event e) {
    if (d < 1 || d > deckCount_ || !anyActive()) return;
    bool ownChanged = false;
    if (s.link(d).inDeck > 0) {
        ownChanged = cancelPair(d, hard);
        if (ownChanged) {
            if (!hard)
                if (const int f = feeding(d)) cancelPair(f, false);
            record(e);
            return;
        }
        if (hard) return;
    }
    if (const int f = feeding(d); f && cancelPair(f, hard)) record(e);
}

void MixPointLinkUnit::twoSidedCancel(int d, Event e) {
    if (d < 1 || d > deckCount_) return;
    bool changed = false;
    if (anyActive()) {
        if (s.link(d).inDeck > 0 && cancelPair(d, false)) {
            changed = true;
            if (const int f = feeding(d)) cancelPair(f, false);
        } else if (const int f = feeding(d)) {
            changed = cancelPair(f, false);
        }
    }
    if (changed) record(e);
}

MixPointLinkUnit::PlayMode MixPointLinkUnit::modeOf(const DeckVoice& v) const {
    if (v.playing) return PlayMode::playing;
    if (v.previewing) return PlayMode::previewing;
    if (v.track && v.cueStandbyFrame >= 0 && std::fabs(v.position - v.cueStandbyFrame) <= 2) return PlayMode::atCue;
    return PlayMode::stopped;
}

bool MixPointLinkUnit::offNeeded(int d, PlayMode mode, bool looping, DeckVoice* const*) const {
    const int f = feeding(d);
    const bool feedArmed = f && s.link(f).isAuto;
    const auto own = s.link(d);
    const bool startedIn = own.inDeck > 0 && started(own.inDeck);
    const bool hasIn = (f && s.link(f).inPoint >= 0) || (d == s.inDeck && s.outDeck == 0 && s.pendingInPoint >= 0);
    const bool stopRule = (!looping && mode != PlayMode::atCue) || (mode == PlayMode::atCue && started(d));
    if (own.inDeck <= 0) return mode == PlayMode::playing ? feedArmed : feedArmed && stopRule;
    const bool armedOwn = own.isAuto;
    const bool setOwn = !own.isAuto && own.outPoint >= 0 && own.inPoint >= 0;
    if (mode == PlayMode::playing) return (armedOwn && !hasIn) || startedIn || feedArmed;
    if ((armedOwn || setOwn) && !hasIn) return true;
    if (!startedIn && feedArmed) return stopRule;
    return startedIn;
}

void MixPointLinkUnit::commandApplied(const EngineCommand& c, int index, const DeckBefore& before,
                                      DeckVoice* const* decks) {
    if (index < 0 || index >= deckCount_ || !s.enabled || !anyInDeck()) return;
    const int d = index + 1;
    const DeckVoice& v = *decks[index];
    switch (c.kind) {
    case CommandKind::load:
    case CommandKind::unload:
    case CommandKind::loadCue:
    case CommandKind::loadLoop:
    case CommandKind::copyDeck:
    case CommandKind::stems:
    case CommandKind::groove: return;
    case CommandKind::jogTouch: {
        if (!c.p.deckBool.on) return;
        const bool atCue = modeOf(v) == PlayMode::atCue;
        if (!(atCue && !v.playing && !v.previewing)) twoSidedCancel(d, Event::jogTouch);
        return;
    }
    case CommandKind::setGrid:
    case CommandKind::setBeatMap:
        if (anyActive()) {
            const int k = s.link(d).inDeck > 0 ? d : feeding(d);
            if (k && cancelPair(k, true)) record(Event::grid);
        }
        return;
    case CommandKind::setSyncRate:
        for (int k = 1; k <= deckCount_; ++k)
            if (s.link(k).isAuto && cancelPair(k, false)) record(Event::syncRate);
        return;
    case CommandKind::jogScratch:
    case CommandKind::jogBend:
    case CommandKind::jogSearch:
    case CommandKind::scan:
    case CommandKind::msSearch:
    case CommandKind::nudgeSeconds: break;
    default:
        if (std::fabs(v.position - before.position) > 0.001 * sampleRate_) {
            if (!armed_) armed_ = true;
            else if (offNeeded(d, modeOf(v), v.loopActive, decks)) twoSidedCancel(d, Event::jump);
        }
        break;
    }
    // Play-state rules.
    PlayMode mode;
    const int f = feeding(d);
    const bool ownArmed = s.link(d).isAuto && s.link(d).inDeck > 0;
    const bool feedArmed = f && s.link(f).isAuto;
    if (v.playing) {
        if (!before.playing && feedArmed && s.link(f).phase == Phase::waiting) cancel(d, false, Event::play);
        mode = PlayMode::playing;
    } else if (v.previewing) {
        if (!before.playing && !before.previewing && started(d) && (ownArmed || feedArmed))
            cancel(d, false, Event::cuePlay);
        mode = PlayMode::previewing;
    } else if (modeOf(v) == PlayMode::atCue) {
        mode = PlayMode::atCue;
    } else {
        if ((before.playing || before.previewing) && (ownArmed || feedArmed)) cancel(d, false, Event::pause);
        mode = PlayMode::stopped;
    }
    if (v.loopActive && !before.looping && offNeeded(d, mode, true, decks)) twoSidedCancel(d, Event::loop);
    if (c.kind == CommandKind::tempo && v.tempo != before.tempo) {
        for (int k = 1; k <= deckCount_; ++k) {
            const auto p = s.link(k);
            if (!p.isAuto || p.inDeck < 1 || p.inDeck > deckCount_) continue;
            if (decks[k - 1]->synced || decks[p.inDeck - 1]->synced || started(p.inDeck))
                if (cancelPair(k, false)) record(Event::tempo);
        }
    }
    if (v.synced != before.synced) cancel(d, false, Event::sync);
}

void MixPointLinkUnit::watchJumps(DeckVoice* const* decks) {
    for (int i = 0; i < deckCount_; ++i) {
        const DeckVoice& v = *decks[i];
        if (v.jumpSerial == lastJump_[i]) continue;
        lastJump_[i] = v.jumpSerial;
        if (!s.enabled || !anyInDeck()) continue;
        if (!armed_) {
            armed_ = true;
            continue;
        }
        if (offNeeded(i + 1, modeOf(v), v.loopActive, decks)) twoSidedCancel(i + 1, Event::jump);
    }
}

void MixPointLinkUnit::trackChanged(int d) {
    if (d < 1 || d > deckCount_) return;
    *s.pair(d) = {};
    for (int k = 1; k <= 4; ++k) {
        MixPointLinkPair* p = s.pair(k);
        if (p->inDeck != d) continue;
        const double out = p->outPoint;
        const int corrections = p->corrections;
        *p = {};
        p->outPoint = out;
        p->corrections = corrections;
    }
    if (s.outDeck == d) s.outDeck = 0;
    if (s.inDeck == d) {
        s.inDeck = 0;
        s.pendingInPoint = -1;
    }
    s.startedMask = uint8_t(s.startedMask & ~(1u << (d - 1)));
    silentGain_[d - 1] = 1;
}

}  // namespace sorvane
