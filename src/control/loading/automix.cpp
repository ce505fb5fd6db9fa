#include "control/loading/automix.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>

#include "library/interchange/crateline_browse_settings.h"
#include "platform/atomic_file.h"

namespace sorvane {

AutomixCrossfadeTiming automixTimingFromSetting(int64_t value) {
    if (value == 1) return AutomixCrossfadeTiming::manualStartOff;
    if (value == 3) return AutomixCrossfadeTiming::onStart;
    return AutomixCrossfadeTiming::onLoad;
}

// ---- The outside software's options ----

namespace {

std::optional<std::string_view> automixOption(std::string_view text, const char* key) {
    const std::string needle = std::string("name=\"") + key + "\" val=\"";
    const size_t at = text.find(needle);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t from = at + needle.size();
    const size_t end = text.find('"', from);
    if (end == std::string_view::npos) return std::nullopt;
    return text.substr(from, end - from);
}

std::optional<double> automixDecimal(std::string_view v) {
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty() || v.front() == '+') return std::nullopt;
    double out = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return std::nullopt;
    return out;
}

std::optional<int64_t> automixWholeNumber(std::string_view v) {
    bool negative = false;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    if (v.empty()) return std::nullopt;
    int64_t out = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return std::nullopt;
    return negative ? -out : out;
}

// The C library's lenient reading: blanks, a sign, digits up to the first other character.
int64_t automixAtoi(std::string_view v) {
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t' || v[i] == '\n' || v[i] == '\r' || v[i] == '\f' || v[i] == '\v')) ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    int64_t out = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        if (out > (INT64_MAX - 9) / 10) break;  // far past any flag; stays non-zero
        out = out * 10 + (v[i] - '0');
    }
    return negative ? -out : out;
}

}  // namespace

CratelineAutomixSettings::Values CratelineAutomixSettings::values(std::string_view text) {
    Values v;
    if (auto s = automixOption(text, keys[0])) {
        const auto rate = automixDecimal(*s);
        v.crossfadeRate = rate && std::isfinite(*rate) && *rate > 0 ? *rate : 1.0;
    }
    if (auto s = automixOption(text, keys[1])) {
        const auto n = s->empty() ? std::nullopt : automixWholeNumber(*s);
        v.crossfadeTiming = n ? automixTimingFromSetting(*n) : AutomixCrossfadeTiming::onLoad;
    }
    if (auto s = automixOption(text, keys[2])) v.removePlayedTrack = automixAtoi(*s) != 0;
    if (auto s = automixOption(text, keys[3])) v.doubleClickLoad = automixAtoi(*s) != 0;
    return v;
}

CratelineAutomixSettings::Values CratelineAutomixSettings::read(const std::filesystem::path& file) {
    auto text = readFile(file);
    if (!text) return Values();
    return values(text.value());
}

const CratelineAutomixSettings::Values& CratelineAutomixSettings::dj() {
    static const Values values = read(CratelineBrowseSettings::defaultURL());
    return values;
}

void AutomixSettings::applyCrateline(const CratelineAutomixSettings::Values& v) {
    crossfadeRate = v.crossfadeRate;
    crossfadeTiming = v.crossfadeTiming;
    removePlayedTrack = v.removePlayedTrack;
    doubleClickLoad = v.doubleClickLoad;
}

// ---- Pure rules ----

std::vector<int> Automix::randomTable(int count, std::optional<int> first, std::optional<int> avoid, std::mt19937_64& rng) {
    if (count < 1) return {};
    std::vector<int> t(static_cast<size_t>(count));
    std::iota(t.begin(), t.end(), 0);
    for (size_t i = t.size() - 1; i > 0; --i) {
        std::uniform_int_distribution<size_t> pick(0, i);
        std::swap(t[i], t[pick(rng)]);
    }
    if (count == 1) return t;
    if (avoid && *avoid >= 0 && t[0] == *avoid) std::swap(t[0], t[1]);
    if (first && *first >= 0 && *first < count && t[0] != *first) {
        const auto at = std::find(t.begin(), t.end(), *first);
        std::iter_swap(t.begin(), at);
    }
    return t;
}

std::vector<int> Automix::startOrder(int count, std::optional<int> from, bool random, std::mt19937_64& rng) {
    if (count <= 0) return {};
    if (random) return randomTable(count, from, std::nullopt, rng);
    const int begin = from && *from >= 0 && *from < count ? *from : 0;
    std::vector<int> out;
    for (int i = begin; i < count; ++i) out.push_back(i);
    return out;
}

bool Automix::bpmsNearEnough(double a, double b) {
    if (!(std::isfinite(a) && std::isfinite(b) && a > 0 && b > 0)) return false;
    return b * 0.92 <= a && a <= b * 1.08;
}

bool Automix::syncPolicy(double crossfadeSeconds, double incomingPlainBPM, double outgoingBPM) {
    return crossfadeSeconds >= 0.001 && bpmsNearEnough(incomingPlainBPM, outgoingBPM);
}

double Automix::crossfadeSeconds(const std::optional<AutomixTrackStructure>& outgoing, double outBPM,
                                 const std::optional<AutomixTrackStructure>& incoming, double inBPM,
                                 double outroSeconds, double rate) {
    const double r = rate > 0 && std::isfinite(rate) ? rate : 1.0;
    double base = 8;
    auto complete = [](const std::optional<AutomixTrackStructure>& s) {
        return s && s->mood && s->firstPhrase && s->lastPhrase;
    };
    auto usable = [](double bpm) { return std::isfinite(bpm) && bpm > 0; };
    if (complete(outgoing) && complete(incoming) && usable(outBPM) && usable(inBPM)) {
        const double reference = bpmsNearEnough(outBPM, inBPM) ? outBPM : 120.0;
        base = (*outgoing->mood == *incoming->mood ? 960.0 : 480.0) / reference;
    }
    double length = std::min(r * base, r * 24);
    if (std::isfinite(outroSeconds)) length = std::min(length, std::max(outroSeconds, 0.0));
    return length;
}

double Automix::mixOutStart(double duration, std::optional<double> lastPhrase, double beforeEnd) {
    if (!std::isfinite(duration)) return 0;
    double at;
    if (lastPhrase && std::isfinite(*lastPhrase) && *lastPhrase >= 0 && *lastPhrase < duration) at = *lastPhrase;
    else if (beforeEnd > 0 && std::isfinite(beforeEnd)) at = duration - beforeEnd;
    else at = duration;
    return std::max(at, 0.0);
}

double Automix::incomingStart(std::optional<double> firstPhrase, double cue) {
    if (firstPhrase && std::isfinite(*firstPhrase) && *firstPhrase >= 0) return *firstPhrase;
    if (std::isfinite(cue) && cue >= 0) return cue;
    return 0;
}

double Automix::tempoGlideSeconds(double rate, double bpm) {
    if (!(rate > 0 && std::isfinite(rate))) return 0;
    const double d = std::fabs(rate - 1);
    if (d <= 0.000001) return 0;
    if (!(std::isfinite(bpm) && bpm > 0)) return 8;
    return d * 400 * 60 / bpm;
}

// ---- The run ----

Automix::Automix(DeskEngine engine, AutomixSettings s, Loader loader)
    : settings(s), engine_(std::move(engine)), loader_(std::move(loader)) {}

std::shared_ptr<Automix> Automix::make(DeskEngine engine, AutomixSettings settings, Loader loader) {
    return std::shared_ptr<Automix>(new Automix(std::move(engine), settings, std::move(loader)));
}

std::optional<int> Automix::takeNext() {
    if (count_ <= 0) return std::nullopt;
    if (orderPos_ >= 0 && size_t(orderPos_) < order_.size()) return order_[size_t(orderPos_++)];
    if (!settings.repeatPlayback) return std::nullopt;
    if (settings.randomPlayback) {
        const std::optional<int> last = order_.empty() ? std::nullopt : std::optional<int>(order_.back());
        order_ = randomTable(count_, std::nullopt, last, rng_);
    } else {
        order_.resize(size_t(count_));
        std::iota(order_.begin(), order_.end(), 0);
    }
    orderPos_ = 1;
    return order_.front();
}

void Automix::request(int index, int deck) {
    if (deck < 1 || deck > 2) return;
    int64_t serial;
    {
        std::lock_guard<std::mutex> lock(readyLock_);
        requested_[size_t(deck)] = true;
        ready_[size_t(deck)] = false;
        failed_[size_t(deck)] = false;
        serial = ++requestSerial_[size_t(deck)];
    }
    readyTicks_[size_t(deck)] = 0;
    requestedIndex_[size_t(deck)] = index;
    std::weak_ptr<Automix> weak = weak_from_this();
    if (loader_)
        loader_(index, deck, [weak, deck, serial](bool loaded) {
            auto self = weak.lock();
            if (!self) return;
            std::lock_guard<std::mutex> lock(self->readyLock_);
            // A newer request (or a DJ load) on the deck made this completion stale.
            if (self->requestSerial_[size_t(deck)] != serial) return;
            self->requested_[size_t(deck)] = false;
            (loaded ? self->ready_ : self->failed_)[size_t(deck)] = true;
        });
}

bool Automix::isReady(int deck) {
    bool inReady;
    {
        std::lock_guard<std::mutex> lock(readyLock_);
        inReady = ready_[size_t(deck)];
    }
    return inReady && readyTicks_[size_t(deck)] >= 2 && snap(deck).loaded;
}

void Automix::cueIncoming(int deck) {
    const auto s = structure ? structure(deck) : std::nullopt;
    const double at = incomingStart(s ? s->firstPhrase : std::nullopt, snap(deck).cuePoint);
    send(EngineCommand::deckDouble(CommandKind::seek, deck, at));
    cuedAt_ = Cued{deck, s && s->firstPhrase.has_value()};
}

void Automix::start(int count, std::optional<int> from) {
    if (count <= 0) return;
    count_ = count;
    order_ = startOrder(count, from, settings.randomPlayback, rng_);
    orderPos_ = 0;
    {
        std::lock_guard<std::mutex> lock(readyLock_);
        ready_.fill(false);
        requested_.fill(false);
        failed_.fill(false);
        for (auto& s : requestSerial_) ++s;  // completions of an earlier run are stale
    }
    readyTicks_.fill(0);
    requestedIndex_.fill(std::nullopt);
    pendingCue_.reset();
    cuedAt_.reset();
    glide_.reset();
    finishedIndex_.reset();
    transitionsDone_ = removedPlayed_ = skippedLoads_ = failuresInRow_ = 0;
    djStandby_ = fadeOnLoaded_ = lastStartWasManual_ = stopAfterTransition_ = false;
    onAir_ = 1;
    playingIndex_ = takeNext();
    nextIndex_.reset();
    plannedStart_.reset();
    plannedLength_.reset();
    send(EngineCommand::deckFloat(CommandKind::fader, 1, 1.0f));
    send(EngineCommand::deckFloat(CommandKind::fader, 2, 1.0f));
    send(EngineCommand::crossfader(0));
    for (int d = 1; d <= 2; ++d)
        if (snap(d).playing) send(EngineCommand::deckOnly(CommandKind::playPause, d));
    state_ = State::starting;
    if (playingIndex_) request(*playingIndex_, 1);
}

void Automix::stop() {
    if (state_ == State::mixing) stopAfterTransition_ = true;
    else state_ = State::idle;
}

void Automix::djLoaded(int deck) {
    if (state_ != State::playing && state_ != State::finishing) return;
    if (deck != other()) return;
    {
        std::lock_guard<std::mutex> lock(readyLock_);
        requested_[size_t(deck)] = false;
        ready_[size_t(deck)] = true;
        failed_[size_t(deck)] = false;
        ++requestSerial_[size_t(deck)];  // the automix's own load there, if any, was overtaken
    }
    readyTicks_[size_t(deck)] = 0;
    if (pendingCue_ == deck) pendingCue_.reset();
    cuedAt_.reset();
    djStandby_ = true;
    if (state_ == State::finishing) state_ = State::playing;
    fadeOnLoaded_ = settings.crossfadeTiming == AutomixCrossfadeTiming::onLoad;
}

void Automix::tick() {
    if (state_ == State::idle) {
        glideStep();
        return;
    }
    for (int d = 1; d <= 2; ++d) {
        bool inReady;
        {
            std::lock_guard<std::mutex> lock(readyLock_);
            inReady = ready_[size_t(d)];
        }
        if (inReady && ++readyTicks_[size_t(d)] == 1) failuresInRow_ = 0;
    }
    handleFailures();
    if (state_ == State::idle) return;
    if (pendingCue_ && isReady(*pendingCue_)) {
        cueIncoming(*pendingCue_);
        pendingCue_.reset();
    }
    glideStep();
    const DeckSnapshot air = snap(onAir_);
    switch (state_) {
    case State::idle: break;
    case State::starting:
        if (isReady(onAir_)) {
            cueIncoming(onAir_);
            send(EngineCommand::deckOnly(CommandKind::playPause, onAir_));
            state_ = State::playing;
            loadNext();
        }
        break;
    case State::playing: planOrBegin(air); break;
    case State::mixing: ramp(air); break;
    case State::finishing:
        if (!snap(other()).playing) {
            state_ = State::playing;
            loadNext();
        }
        break;
    }
}

// A load that failed is skipped: the next entry is asked for instead, so the air never waits on a
// track that will not come. A run of failures as long as the list ends the run.
void Automix::handleFailures() {
    for (int d = 1; d <= 2; ++d) {
        bool failed;
        {
            std::lock_guard<std::mutex> lock(readyLock_);
            failed = failed_[size_t(d)];
            failed_[size_t(d)] = false;
        }
        if (!failed) continue;
        ++skippedLoads_;
        ++failuresInRow_;
        if (onLoadFailed && requestedIndex_[size_t(d)]) onLoadFailed(*requestedIndex_[size_t(d)]);
        if (failuresInRow_ >= std::max(count_, 1)) {
            state_ = State::idle;
            return;
        }
        if (state_ == State::starting && d == onAir_) {
            playingIndex_ = takeNext();
            if (playingIndex_) request(*playingIndex_, d);
            else state_ = State::idle;
        } else if ((state_ == State::playing || state_ == State::finishing) && d == other() && !djStandby_) {
            if (pendingCue_ == d) pendingCue_.reset();
            nextIndex_ = takeNext();
            if (nextIndex_) {
                request(*nextIndex_, d);
                pendingCue_ = d;
            }
        }
    }
}

void Automix::loadNext() {
    removePlayed();
    nextIndex_ = takeNext();
    if (!nextIndex_) return;
    send(EngineCommand::deckBool(CommandKind::setSync, other(), false));
    request(*nextIndex_, other());
    pendingCue_ = other();
}

void Automix::removePlayed() {
    const std::optional<int> fi = finishedIndex_;
    finishedIndex_.reset();
    if (!settings.removePlayedTrack || !fi || *fi < 0 || *fi >= count_) return;
    const int removed = *fi;
    --count_;
    std::vector<int> order;
    for (size_t i = 0; i < order_.size(); ++i) {
        const int e = order_[i];
        if (e == removed) {
            if (int(i) < orderPos_) --orderPos_;
            continue;
        }
        order.push_back(e > removed ? e - 1 : e);
    }
    order_ = std::move(order);
    orderPos_ = std::clamp(orderPos_, 0, int(order_.size()));
    auto shift = [removed](std::optional<int>& i) {
        if (!i) return;
        if (*i == removed) i.reset();
        else if (*i > removed) --*i;
    };
    shift(playingIndex_);
    shift(nextIndex_);
    for (auto& r : requestedIndex_) shift(r);
    ++removedPlayed_;
    if (onRemovePlayed) onRemovePlayed(removed);
}

void Automix::planOrBegin(const DeckSnapshot& air) {
    if (!air.loaded) {
        state_ = State::idle;
        return;
    }
    if (!air.playing && air.position >= air.duration - 0.05 && !nextIndex_) {
        state_ = State::idle;
        return;
    }
    const int in = other();
    if (!(nextIndex_ || djStandby_) || !isReady(in) || pendingCue_) return;
    DeckSnapshot inc = snap(in);
    const bool startNow =
        (fadeOnLoaded_ && settings.crossfadeTiming == AutomixCrossfadeTiming::onLoad) ||
        (settings.crossfadeTiming == AutomixCrossfadeTiming::onStart && inc.playing);
    const auto outS = structure ? structure(onAir_) : std::nullopt;
    const auto inS = structure ? structure(in) : std::nullopt;
    if (cuedAt_ && cuedAt_->deck == in && !cuedAt_->phrase && inS && inS->firstPhrase && !inc.playing) cueIncoming(in);
    plannedStart_ = startNow ? air.position
                             : mixOutStart(air.duration, outS ? outS->lastPhrase : std::nullopt, settings.mixSeconds);
    plannedLength_ = crossfadeSeconds(outS, air.bpm, inS, inc.bpm, air.duration - *plannedStart_, settings.crossfadeRate);
    if (!(startNow || air.position >= *plannedStart_ || !air.playing)) return;

    lastStartWasManual_ = startNow;
    fadeOnLoaded_ = false;
    send(EngineCommand::deckOnly(CommandKind::setMaster, onAir_));
    if (syncPolicy(*plannedLength_, inc.gridBPM, air.bpm)) {
        if (!inc.synced) send(EngineCommand::deckBool(CommandKind::setSync, in, true));
    } else {
        if (inc.synced) send(EngineCommand::deckBool(CommandKind::setSync, in, false));
        if (!(glide_ && glide_->deck == in)) send(EngineCommand::deckFloat(CommandKind::tempo, in, 0.0f));
    }
    if (!inc.playing) send(EngineCommand::deckOnly(CommandKind::playPause, in));
    rampStart_ = air.position;
    const double ratio = air.bpm > 0 && air.gridBPM > 0 && std::isfinite(air.bpm / air.gridBPM) ? air.bpm / air.gridBPM : 1.0;
    double seconds = *plannedLength_ * ratio;
    seconds = std::min(seconds, air.duration - air.position);
    rampSeconds_ = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    state_ = State::mixing;
}

void Automix::ramp(const DeckSnapshot& air) {
    const double f = rampSeconds_ > 0 ? (air.position - rampStart_) / rampSeconds_ : 1.0;
    const bool finish = rampSeconds_ <= 0 || !(f < 1) || !air.playing || !air.loaded;
    float position;
    if (finish) position = onAir_ == 1 ? 1.0f : 0.0f;
    else if (f > 0) position = float(onAir_ == 1 ? f : 1 - f);
    else position = onAir_ == 1 ? 0.0f : 1.0f;
    send(EngineCommand::crossfader(position));
    if (!finish) return;
    const int out = onAir_;
    const int in = other();
    startGlide(in, snap(in));
    send(EngineCommand::deckOnly(CommandKind::setMaster, in));
    if (air.playing) send(EngineCommand::deckOnly(CommandKind::playPause, out));
    onAir_ = in;
    finishedIndex_ = playingIndex_;
    playingIndex_ = djStandby_ ? std::nullopt : nextIndex_;
    djStandby_ = false;
    nextIndex_.reset();
    plannedStart_.reset();
    plannedLength_.reset();
    ++transitionsDone_;
    state_ = stopAfterTransition_ ? State::idle : State::finishing;
}

void Automix::startGlide(int deck, const DeckSnapshot& s) {
    glide_.reset();
    if (!(s.gridBPM > 0) || !std::isfinite(s.gridBPM)) return;
    const double r = s.bpm > 0 && std::isfinite(s.bpm) ? s.bpm / s.gridBPM : 1.0;
    const double d = std::fabs(r - 1);
    if (!(d > 0.000001)) return;
    const double current = std::isfinite(s.tempoRange) ? s.tempoRange : 0.0;
    double range;
    if (current > 0 && current >= d) {
        range = current;
    } else if (current <= 0 && d <= 0.10) {
        range = 0.10;
    } else if (d > 1.0) {
        range = current > 0 ? current : 0.10;
    } else {
        range = 1.0;
        for (double w : {0.06, 0.10, 0.16, 1.0})
            if (w >= d) {
                range = w;
                break;
            }
        send(EngineCommand::deckFloat(CommandKind::tempoRange, deck, float(range)));
    }
    const float from = float(std::clamp((r - 1) / range, -1.0, 1.0));
    send(EngineCommand::deckFloat(CommandKind::tempo, deck, from));
    const double seconds = tempoGlideSeconds(r, s.gridBPM);
    if (!(seconds > 0)) {
        send(EngineCommand::deckFloat(CommandKind::tempo, deck, 0.0f));
        return;
    }
    glide_ = Glide{deck, from, s.position, seconds};
}

void Automix::glideStep() {
    if (!glide_) return;
    const DeckSnapshot s = snap(glide_->deck);
    if (!s.loaded || s.position < glide_->start - 0.5) {
        glide_.reset();
        return;
    }
    const double f = std::clamp((s.position - glide_->start) / glide_->seconds, 0.0, 1.0);
    send(EngineCommand::deckFloat(CommandKind::tempo, glide_->deck, float(glide_->from * (1 - f))));
    if (f >= 1) glide_.reset();
}

}  // namespace sorvane
