#include "audio/sampler/groove_unit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "audio/deck/deck_units.h"
#include "audio/engine/engine_command.h"

namespace sorvane {

namespace {
constexpr double grooveLawX[15] = {0, 3, 4, 5, 6, 7, 9, 10, 11, 35, 127, 200, 250, 253, 254};
constexpr double grooveLawY[15] = {-71, -71, -69.3, -65.7, -63.2, -59.7, -51.2, -48.5, -42.5, -19.9, 0, 4.7, 8.9, 9, 9};
constexpr double grooveNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int grooveDrumPart = 3;

uint64_t grooveFloatBits(float f) { return uint64_t(std::bit_cast<uint32_t>(f)); }
}  // namespace

double GrooveGain::db(float knob) {
    const double pos = std::isfinite(knob) ? double(std::clamp(knob, 0.0f, 1.0f)) * 254.0 : 127.0;
    int k = 14;
    for (int i = 1; i <= 14; ++i)
        if (grooveLawX[i] >= pos) {
            k = i;
            break;
        }
    const double h = (pos - grooveLawX[k - 1]) / (grooveLawX[k] - grooveLawX[k - 1]);
    if (grooveLawX[k] <= 11) return grooveLawY[k - 1] + (grooveLawY[k] - grooveLawY[k - 1]) * h;
    // Linear in amplitude between the points above, so the top of the knob is not a dB ramp.
    const double a0 = std::pow(10.0, (grooveLawY[k - 1] - 9) / 20);
    const double a1 = std::pow(10.0, (grooveLawY[k] - 9) / 20);
    const double a = a0 + (a1 - a0) * h;
    return 20 * std::log10(std::max(a, 1e-12)) + 9;
}

float GrooveGain::linear(float slot, float deck) {
    return float(std::pow(10.0, (db(slot) + db(deck)) / 20));
}

EngineCommand GrooveControl::command(int deck) const {
    EngineCommand c = EngineCommand::nested(CommandKind::groove, deck, uint8_t(kind));
    c.p.nested.i0 = slot;
    c.p.nested.flag = flag;
    c.p.nested.f0 = value;
    c.p.nested.object = kind == Kind::load ? loop : nullptr;
    c.p.nested.i1 = counted ? 1 : 0;
    return c;
}

std::optional<GrooveControl> GrooveControl::from(const EngineCommand& c) {
    if (c.kind != CommandKind::groove || c.p.nested.sub > uint8_t(Kind::stopAll)) return std::nullopt;
    GrooveControl g;
    g.kind = Kind(c.p.nested.sub);
    g.slot = c.p.nested.i0;
    g.flag = c.p.nested.flag;
    g.value = c.p.nested.f0;
    g.loop = g.kind == Kind::load ? static_cast<DrumLoop*>(c.p.nested.object) : nullptr;
    g.counted = c.p.nested.i1 != 0;
    return g;
}

std::optional<GrooveSlotState> GrooveState::visible(int position) const {
    if (position < 0 || position >= GrooveUnit::positionCount) return std::nullopt;
    const int i = bank * GrooveUnit::positionCount + position;
    if (i < 0 || i >= int(slotStates.size())) return std::nullopt;
    return slotStates[size_t(i)];
}

bool GrooveState::anyOn() const {
    return std::any_of(slotStates.begin(), slotStates.end(), [](const GrooveSlotState& s) { return s.on(); });
}

GrooveUnit::GrooveUnit(double sampleRate)
    : step_(float(1.0 / std::max(1.0, sampleRate * 0.001))),
      sampleRate_(sampleRate),
      beat_(grooveNaN),
      lastSerial_(std::numeric_limits<int64_t>::min()),
      words_(new std::atomic<uint64_t>[34]) {
    const float unity = GrooveGain::linear(0.5f, 0.5f);
    for (Voice& v : voices_) v.gain = v.target = unity;
    for (int i = 0; i < 34; ++i) words_[size_t(i)].store(0, std::memory_order_relaxed);
    publish();
}

GrooveUnit::~GrooveUnit() {
    for (Voice& v : voices_)
        if (v.loop) v.loop->release();
    collect();
}

void GrooveUnit::retire(DrumLoop* loop) {
    if (!loop) return;
    // The main side throttles loads so the ring has room; were it full, the loop stays alive
    // rather than being freed here.
    (void)graveyard_.push(loop);
}

void GrooveUnit::collect() {
    while (auto l = graveyard_.pop()) (*l)->release();
}

bool GrooveUnit::hasRoom() const {
    const uint64_t sent = sent_.load(std::memory_order_acquire);
    const uint64_t applied = applied_.load(std::memory_order_acquire);
    const int64_t inFlight = sent > applied ? int64_t(sent - applied) : 0;
    const int64_t waiting = graveyardCapacity - graveyard_.room();
    return inFlight + waiting + 1 <= graveyardCapacity;
}

void GrooveUnit::empty(Voice& v) {
    const bool wasBusy = v.state != idle;
    retire(v.loop);
    v.loop = nullptr;
    v.left = v.right = nullptr;
    v.table = nullptr;
    v.beats = 0;
    v.frames = 0;
    v.id = 0;
    v.b0 = 0;
    v.ramp = 0;
    v.peak = 0;
    v.phase = 0;
    v.eject = false;
    v.state = idle;
    v.gain = v.target;
    if (wasBusy) --busy_;
}

void GrooveUnit::toRest(Voice& v) {
    if (v.state != idle) --busy_;
    v.state = idle;
    v.ramp = 0;
    if (v.eject) empty(v);
}

void GrooveUnit::stopVoice(Voice& v) {
    if (v.ramp > 0) v.state = stopping;
    else toRest(v);
}

void GrooveUnit::stopAll() {
    for (Voice& v : voices_)
        if (v.state == armed || v.state == waiting || v.state == playing) stopVoice(v);
    dirty_ = true;
}

void GrooveUnit::press(int slot) {
    Voice& v = voices_[size_t(slot)];
    if (!v.loop) return;
    if (v.state == idle || v.state == stopping) {
        if (v.state == idle) ++busy_;
        v.state = armed;
        v.eject = false;
        v.gain = v.target;
    } else {
        stopVoice(v);
    }
}

void GrooveUnit::launched(int i) {
    for (int j = 0; j < slotCount; ++j) {
        if (j == i) continue;
        if (multi_ && j != (i < positionCount ? i + positionCount : i - positionCount)) continue;
        Voice& o = voices_[size_t(j)];
        if (o.state == waiting || o.state == playing) stopVoice(o);
    }
    dirty_ = true;
}

void GrooveUnit::apply(const GrooveControl& c) {
    dirty_ = true;
    const bool slotValid = c.slot >= 0 && c.slot < slotCount;
    switch (c.kind) {
    case GrooveControl::Kind::load: {
        if (c.counted) applied_.fetch_add(1, std::memory_order_acq_rel);
        if (!c.loop) return;
        Voice* v = slotValid ? &voices_[size_t(c.slot)] : nullptr;
        const bool sounding = v && (v->state == armed || v->state == waiting || v->state == playing);
        if (!v || (c.flag && sounding)) {
            retire(c.loop);
            return;
        }
        retire(v->loop);
        if (v->state != idle) --busy_;
        DrumLoop* l = c.loop;
        v->loop = l;
        v->left = l->left();
        v->right = l->right();
        v->table = l->table();
        v->beats = l->beats();
        v->frames = l->frames();
        v->id = l->id();
        v->state = idle;
        v->ramp = 0;
        v->peak = 0;
        v->phase = 0;
        v->eject = false;
        return;
    }
    case GrooveControl::Kind::unload: {
        if (c.counted) applied_.fetch_add(1, std::memory_order_acq_rel);
        if (!slotValid) return;
        Voice& v = voices_[size_t(c.slot)];
        if (!v.loop) return;
        if (c.flag && (v.state == armed || v.state == waiting || v.state == playing)) return;
        if (v.state == idle) {
            empty(v);
            return;
        }
        v.eject = true;
        if (v.state == stopping) return;
        if (v.ramp > 0) v.state = stopping;
        else toRest(v);
        return;
    }
    case GrooveControl::Kind::press:
        if (c.slot >= 0 && c.slot < positionCount) press(bank_ * positionCount + c.slot);
        return;
    case GrooveControl::Kind::pressSlot:
        if (slotValid) press(c.slot);
        return;
    case GrooveControl::Kind::stop:
        if (slotValid) {
            Voice& v = voices_[size_t(c.slot)];
            if (v.state == armed || v.state == waiting || v.state == playing) stopVoice(v);
        }
        return;
    case GrooveControl::Kind::bank:
        if (c.slot == 0 || c.slot == 1) bank_ = c.slot;
        return;
    case GrooveControl::Kind::mode:
        if (c.flag != multi_) {
            stopAll();
            multi_ = c.flag;
        }
        return;
    case GrooveControl::Kind::slotGain:
        if (!slotValid || !std::isfinite(c.value)) return;
        voices_[size_t(c.slot)].knob = std::clamp(c.value, 0.0f, 1.0f);
        voices_[size_t(c.slot)].target = GrooveGain::linear(voices_[size_t(c.slot)].knob, deckKnob_);
        return;
    case GrooveControl::Kind::deckGain:
        if (!std::isfinite(c.value)) return;
        deckKnob_ = std::clamp(c.value, 0.0f, 1.0f);
        for (Voice& v : voices_) v.target = GrooveGain::linear(v.knob, deckKnob_);
        return;
    case GrooveControl::Kind::stopAll: stopAll(); return;
    }
}

bool GrooveUnit::active() const {
    if (multi_) return false;
    return std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) {
        return v.state == armed || v.state == waiting || v.state == playing;
    });
}

void GrooveUnit::updateDrums(DeckStems& stems) {
    const bool on = (stems.onMask & (1 << grooveDrumPart)) != 0;
    const bool act = active();
    const Drums before = drums_;
    switch (drums_) {
    case Drums::untouched:
        if (act) {
            savedDrumsOn_ = on;
            if (on) stems.apply(DeckStems::Control::setOn, grooveDrumPart, false, 0);
            drums_ = Drums::managing;
        }
        break;
    case Drums::managing:
        if (on) {
            // Someone switched the drums back on: leave them to the user while loops play.
            drums_ = act ? Drums::released : Drums::untouched;
        } else if (!act) {
            if (savedDrumsOn_) stems.apply(DeckStems::Control::setOn, grooveDrumPart, true, 0);
            drums_ = Drums::untouched;
        }
        break;
    case Drums::released:
        if (!act) drums_ = Drums::untouched;
        break;
    }
    if (drums_ != before) dirty_ = true;
}

bool GrooveUnit::prepare(const GrooveDeckView& view, DeckStems& stems) {
    if (view.loadSerial != lastSerial_) {
        if (lastSerial_ != std::numeric_limits<int64_t>::min())
            for (Voice& v : voices_)
                if (v.state != idle) toRest(v);
        if (drums_ == Drums::managing && !stems.settings.resetOnLoad)
            stems.apply(DeckStems::Control::setOn, grooveDrumPart, savedDrumsOn_, 0);
        lastSerial_ = view.loadSerial;
        wasLoop_ = view.loopActive;
        wasTransport_ = view.moving;
        beat_ = grooveNaN;
        searched = false;
        drums_ = Drums::untouched;
        dirty_ = true;
    }
    const bool loopStarted = view.loopActive && !wasLoop_;
    if (busy_ == 0) {
        if (drums_ != Drums::untouched) updateDrums(stems);
        wasLoop_ = view.loopActive;
        wasTransport_ = view.moving;
        searched = false;
        return false;
    }
    const bool stop = !view.valid ||
                      (view.slip ? searched
                                 : ((wasTransport_ && !view.moving) || view.reverse || loopStarted || searched));
    if (stop) stopAll();

    if (std::isfinite(view.beat)) {
        if (!std::isfinite(beat_)) beat_ = view.beat;
        if (std::fabs(view.beat - beat_) >= 0.5) {
            // A jump of the deck by whole beats keeps the loops' phase.
            const double d = std::round(view.beat - beat_);
            for (Voice& v : voices_)
                if (v.state == waiting || v.state == playing || v.state == stopping) v.b0 += d;
        }
        beat_ = view.beat;
    }
    increment_ = std::isfinite(view.increment) ? std::clamp(view.increment, -1.0, 1.0) : 0.0;

    bool held = false;
    if (view.moving) {
        frozen_ = false;
    } else {
        frozen_ = !view.slipping;
        if (!view.slipping) {
            increment_ = 0;
            held = true;
        }
    }

    if (std::isfinite(beat_))
        for (Voice& v : voices_) {
            if (v.state != armed) continue;
            v.ramp = 1;
            if (held || increment_ <= 0) {
                v.b0 = beat_;
            } else {
                const double w = increment_ * sampleRate_ * 0.15;
                const double f = beat_ - std::floor(beat_);
                const bool late = (w > 0.5 && f > 0 && f < 0.5) || (w <= 0.5 && f > 0 && f < w);
                if (late) {
                    // Joins the beat just passed, fading in.
                    v.b0 = std::floor(beat_);
                    v.ramp = 0;
                } else {
                    v.b0 = std::ceil(beat_ - 1e-9);
                }
            }
            v.state = waiting;
        }

    updateDrums(stems);
    bool result;
    if (frozen_) {
        for (Voice& v : voices_)
            if (v.state == stopping) {
                toRest(v);
                dirty_ = true;
            }
        result = false;
    } else {
        result = busy_ > 0;
    }
    wasLoop_ = view.loopActive;
    wasTransport_ = view.moving;
    searched = false;
    return result;
}

GrooveUnit::Frame GrooveUnit::next() {
    Frame sum;
    const double halfStep = std::fabs(increment_) / 2;
    for (int i = 0; i < slotCount; ++i) {
        Voice& v = voices_[size_t(i)];
        if (v.state == idle || v.state == armed || !v.loop) continue;
        double c = beat_ - v.b0;
        if (v.state == waiting) {
            if (c < -halfStep) continue;
            if (c < halfStep) {
                v.b0 = beat_;
                c = 0;
            }
            v.state = playing;
            launched(i);
        }
        const double beats = double(v.beats);
        double phase = std::fmod(c, beats);
        if (phase < 0) phase += beats;
        if (!(phase >= 0 && phase < beats)) phase = 0;
        v.phase = phase;
        const int k = std::clamp(int(std::floor(phase)), 0, v.beats - 1);
        double p = v.table[k] + (phase - double(k)) * (v.table[k + 1] - v.table[k]);
        p = std::isfinite(p) ? std::clamp(p, 0.0, double(v.frames) - 1e-9) : 0.0;
        const int64_t j = std::min<int64_t>(v.frames - 1, int64_t(p));
        const float t = float(p - double(j));
        auto cubic = [t](const float* y) {
            const float y0 = y[0], y1 = y[1], y2 = y[2], y3 = y[3];
            return y1 + t * (0.5f * (y2 - y0) +
                             t * (y0 - 2.5f * y1 + 2 * y2 - 0.5f * y3 + t * (0.5f * (y3 - y0) + 1.5f * (y1 - y2))));
        };
        const float l = cubic(v.left + j);
        const float r = cubic(v.right + j);
        if (v.state == stopping) {
            v.ramp -= step_;
            if (v.ramp <= 0) {
                toRest(v);
                dirty_ = true;
                continue;
            }
        } else {
            v.ramp = std::min(1.0f, v.ramp + step_);
        }
        v.gain += (v.target - v.gain) * 0.002f;
        const float g = v.ramp * v.gain;
        const float ol = l * g, orr = r * g;
        v.peak = std::max({v.peak, std::fabs(ol), std::fabs(orr)});
        sum.left += ol;
        sum.right += orr;
    }
    beat_ += increment_;
    return sum;
}

void GrooveUnit::publish() {
    if (!dirty_ && busy_ == 0) return;
    dirty_ = false;
    for (int i = 0; i < slotCount; ++i) {
        Voice& v = voices_[size_t(i)];
        const uint64_t activity = (v.state == playing || v.state == stopping) ? 1
                                  : (v.state == armed || v.state == waiting) ? 2
                                                                              : 0;
        words_[size_t(4 * i)].store(v.id, std::memory_order_relaxed);
        words_[size_t(4 * i + 1)].store(activity, std::memory_order_relaxed);
        words_[size_t(4 * i + 2)].store(std::bit_cast<uint64_t>(v.phase), std::memory_order_relaxed);
        words_[size_t(4 * i + 3)].store(grooveFloatBits(v.knob) | grooveFloatBits(v.peak) << 32,
                                        std::memory_order_relaxed);
        v.peak = 0;
    }
    words_[32].store(uint64_t(bank_ & 1) | (multi_ ? 2u : 0u) | (drums_ == Drums::managing ? 4u : 0u),
                     std::memory_order_relaxed);
    words_[33].store(grooveFloatBits(deckKnob_), std::memory_order_relaxed);
}

GrooveState GrooveUnit::state() const {
    GrooveState s;
    for (int i = 0; i < slotCount; ++i) {
        GrooveSlotState& o = s.slotStates[size_t(i)];
        o.loopID = words_[size_t(4 * i)].load(std::memory_order_relaxed);
        const uint64_t a = words_[size_t(4 * i + 1)].load(std::memory_order_relaxed);
        o.playing = (a & 1) != 0;
        o.waiting = (a & 2) != 0;
        o.phase = std::bit_cast<double>(words_[size_t(4 * i + 2)].load(std::memory_order_relaxed));
        const uint64_t g = words_[size_t(4 * i + 3)].load(std::memory_order_relaxed);
        o.gain = std::bit_cast<float>(uint32_t(g & 0xffffffffu));
        o.peak = std::bit_cast<float>(uint32_t(g >> 32));
    }
    const uint64_t w = words_[32].load(std::memory_order_relaxed);
    s.bank = int(w & 1);
    s.multi = (w & 2) != 0;
    s.drumsManaged = (w & 4) != 0;
    s.deckGain = std::bit_cast<float>(uint32_t(words_[33].load(std::memory_order_relaxed) & 0xffffffffu));
    return s;
}

}  // namespace sorvane
