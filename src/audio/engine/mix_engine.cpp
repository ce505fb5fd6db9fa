#include "audio/engine/mix_engine.h"

#include <algorithm>
#include <bit>
#include <time.h>

#include "audio/dsp/jog_cutter_tables.h"

namespace sorvane {

namespace {
double uptimeSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
std::unique_ptr<float[]> block() { return std::unique_ptr<float[]>(new float[MixEngine::maxBlock]()); }
}  // namespace

MixEngine::MixEngine(double sampleRate, int deckCount, const EngineTuning& tuning, bool performanceEffects)
    : sampleRate_(sampleRate > 0 && std::isfinite(sampleRate) ? sampleRate : 44100),
      deckCount_(std::max(1, deckCount)),
      performanceFx_(performanceEffects),
      tuning_(tuning),
      recordTap_(int64_t(sampleRate_ * 20)),
      masterLimiter_(sampleRate_),
      boothLimiter_(sampleRate_),
      micRing_(std::make_shared<LiveRing>(2, 192000, 288, 2400)),
      pcMasterRing_(std::make_shared<LiveRing>(2, int(sampleRate_ * 0.5), int(sampleRate_ * 0.01),
                                               int(sampleRate_ * 0.08))),
      mic_(std::make_unique<MicChannel>(sampleRate_, maxBlock)),
      preview_(sampleRate_),
      mixPoint_(std::make_unique<MixPointLinkUnit>(deckCount_, sampleRate_)),
      sampler_(sampleRate_, maxBlock, &graveyard_) {
    MixerSettings::channelFaderTables();  // built here, never on the render thread
    boothStereo_.samples = std::max(1, int(std::round(std::max(sampleRate_, 1.0) * 0.0033)));
    for (int i = 0; i < 4; ++i) assignShown_[i].store(assign_[i], std::memory_order_relaxed);
    decks_.reserve(size_t(deckCount_));
    published_.reserve(size_t(deckCount_));
    for (int d = 0; d < deckCount_; ++d) {
        decks_.push_back(std::make_unique<DeckVoice>(sampleRate_, tuning_));
        published_.push_back(std::make_unique<DeckPublished>());
        perfPublished_.push_back(std::make_unique<DeckPerfPublished>());
    }
    for (auto& v : decks_) deckPointers_.push_back(v.get());
    deckTracks_.resize(size_t(deckCount_));
    scratchL_ = block();
    scratchR_ = block();
    deckOutL_ = block();
    deckOutR_ = block();
    deckLevel_ = block();
    xfA_ = block();
    xfB_ = block();
    spareL_ = block();
    spareR_ = block();
    for (int d = 0; d < deckCount_; ++d) clickBuffers_.push_back(block());
    smartFaderBits_.store(smartFader_.bits(), std::memory_order_relaxed);
    publishMetronome();
    buildEffects();
}

void MixEngine::publishMetronome() {
    const uint64_t bits = uint64_t(std::bit_cast<uint32_t>(metronome_.volume)) |
                          (uint64_t(uint8_t(metronome_.sound)) << 32) | (uint64_t(metronome_.headphones) << 40);
    metronomeBits_.store(bits, std::memory_order_relaxed);
}

MixEngine::MetronomeSettings MixEngine::metronomeSettings() const {
    const uint64_t b = metronomeBits_.load(std::memory_order_relaxed);
    return {std::bit_cast<float>(uint32_t(b)), int((b >> 32) & 0xFF), ((b >> 40) & 1) != 0};
}

MixEngine::~MixEngine() {
    // Nothing renders any more: the decks hand their objects back here.
    for (auto& v : decks_) {
        if (const TrackBuffer* t = v->detach()) t->release();
        if (const BeatMap* m = v->detachMap()) m->release();
        if (RefCounted* s = v->detachStems()) s->release();
    }
    if (const TrackBuffer* t = preview_.play(nullptr, 0)) t->release();
    // Voices hand back the slot sounds they hold (the merge voices through the sampler).
    if (merge_)
        for (int u = 1; u <= 2; ++u) merge_->unit(u).cancel();
    sampler_.releaseVoices();
    while (auto c = commands_.pop()) c->releaseReference();
    collectGarbage();
}

bool MixEngine::push(const EngineCommand& c) {
    if (commandTap) commandTap(c);
    bool ok;
    {
        std::lock_guard<UnfairLock> guard(producerLock_);
        ok = commands_.push(c);
    }
    return ok;
}

bool MixEngine::admits(const EngineCommand& c) const {
    switch (c.kind) {
    case CommandKind::load: return dynamic_cast<const TrackBuffer*>(c.p.deckRef.object) != nullptr;
    case CommandKind::sampler:  // the render thread plays what a slot load carries as samples
        return c.p.nested.sub != kSamplerLoad || dynamic_cast<const TrackBuffer*>(c.p.nested.object) != nullptr;
    case CommandKind::groove:  // the groove unit plays what a load carries as a drum loop
        return c.p.nested.sub != kGrooveLoad || dynamic_cast<const DrumLoop*>(c.p.nested.object) != nullptr;
    case CommandKind::setBeatMap:  // no map: the deck's map is detached
        return !c.p.deckRef.object || dynamic_cast<const BeatMap*>(c.p.deckRef.object);
    case CommandKind::extras: {
        if (c.p.nested.sub != uint8_t(ExtrasKind::jogCutterBank)) return true;
        // Only a bank this engine installed (and keeps alive) may reach the decks.
        const auto* bank = reinterpret_cast<const JogCutterBank*>(c.p.nested.object);
        std::lock_guard<std::mutex> guard(jogCutterBanksLock_);
        return std::any_of(jogCutterBanks_.begin(), jogCutterBanks_.end(),
                           [&](const auto& b) { return b.get() == bank; });
    }
    default: return true;
    }
}

bool MixEngine::send(const EngineCommand& c) {
    if (!admits(c)) {
        c.releaseReference();
        return false;
    }
    mixerReadout_.note(c);
    onAirReadout_.note(c, uptimeSeconds());
    if (push(c)) return true;
    c.releaseReference();
    return false;
}

bool MixEngine::load(const Ref<TrackBuffer>& track, int deck) {
    if (!track) return false;
    const Ref<TrackBuffer> before = loadedTrack(deck);
    noteLoaded(track, deck);
    track->retain();
    if (push(EngineCommand::load(deck, track.get()))) return true;
    track->release();
    // Dropped: the register goes back to the buffer the deck still plays.
    if (loadedTrack(deck).get() == track.get()) noteLoaded(before, deck);
    return false;
}

bool MixEngine::unload(int deck) {
    if (deck < 1 || deck > deckCount_) return false;
    noteLoaded(nullptr, deck);
    return push(EngineCommand::deckOnly(CommandKind::unload, deck));
}

bool MixEngine::setBeatMap(const Ref<BeatMap>& map, int deck) {
    if (deck >= 1 && deck <= deckCount_) {
        std::lock_guard<std::mutex> guard(sentMapsLock_);
        if (map) sentMaps_[deck] = map->id();
        else sentMaps_.erase(deck);
    }
    if (!map) return push(EngineCommand::setBeatMap(deck, nullptr));  // detaches the deck's map
    map->retain();
    if (push(EngineCommand::setBeatMap(deck, map.get()))) return true;
    map->release();
    return false;
}

bool MixEngine::loadStems(const Ref<RefCounted>& stemSet, int deck) {
    if (!stemSet) return false;
    stemSet->retain();
    EngineCommand c = EngineCommand::nested(CommandKind::stems, deck, uint8_t(StemControlKind::load));
    c.p.nested.object = stemSet.get();
    if (push(c)) return true;
    stemSet->release();
    return false;
}

bool MixEngine::unloadStems(int deck) {
    return push(EngineCommand::nested(CommandKind::stems, deck, uint8_t(StemControlKind::unload)));
}

bool MixEngine::preview(const Ref<TrackBuffer>& track, double fromSeconds) {
    if (!track) return false;
    track->retain();
    EngineCommand c = EngineCommand::nested(CommandKind::audioPrefs, 0, uint8_t(AudioPrefsKind::preview));
    c.p.nested.flag = true;  // play
    c.p.nested.object = track.get();
    c.p.nested.d0 = fromSeconds;
    if (push(c)) return true;
    track->release();
    return false;
}

bool MixEngine::previewControl(PreviewControlKind kind, double value, bool flag) {
    if (kind == PreviewControlKind::play) return false;  // `preview` carries the track
    EngineCommand c = EngineCommand::nested(CommandKind::audioPrefs, 0, uint8_t(AudioPrefsKind::preview));
    c.p.nested.i0 = int32_t(kind);
    c.p.nested.d0 = value;
    c.p.nested.f0 = float(value);
    c.p.nested.flag = flag;
    return push(c);
}

bool MixEngine::installJogCutterTables(const std::vector<JogCutterTable>& tables) {
    if (!JogCutterBank::installable(tables)) return false;
    std::shared_ptr<JogCutterBank> bank(JogCutterBank::make(tables));
    if (!bank) return false;
    {
        std::lock_guard<std::mutex> guard(jogCutterBanksLock_);
        jogCutterBanks_.push_back(bank);
    }
    EngineCommand c = EngineCommand::extras(ExtrasKind::jogCutterBank);
    // The bank lives as long as the engine; the command carries it as an opaque pointer.
    c.p.nested.object = reinterpret_cast<RefCounted*>(bank.get());
    // Whether the decks will receive the bank: a full ring drops the command.
    return push(c);
}

void MixEngine::collectGarbage() {
    for (SPSCQueue<RefCounted*>* ring : {&graveyard_, &mapGraveyard_, &stemGraveyard_})
        while (auto r = ring->pop()) (*r)->release();
    for (auto& d : decks_) d->groove->collect();
}

DeckSnapshot MixEngine::snapshot(int deck) const {
    if (deck < 1 || deck > deckCount_) return DeckSnapshot::empty();
    return published_[size_t(deck - 1)]->snapshot(sampleRate_);
}

DeckPerformanceState MixEngine::performanceState(int deck) const {
    if (deck < 1 || deck > deckCount_) return DeckPerformanceState();
    return perfPublished_[size_t(deck - 1)]->load();
}

Ref<BeatMap> MixEngine::beatMap(int deck) const {
    if (deck < 1 || deck > deckCount_) return nullptr;
    const uint64_t id = published_[size_t(deck - 1)]->beatMapID();
    if (id == 0) return nullptr;
    {
        std::lock_guard<std::mutex> guard(sentMapsLock_);
        auto it = sentMaps_.find(deck);
        if (it == sentMaps_.end() || it->second != id) return nullptr;
    }
    return BeatMap::alive(id);
}

int MixEngine::crossfaderSide(int deck) const {
    if (deck < 1 || deck > 4) return 0;
    return assignShown_[deck - 1].load(std::memory_order_relaxed);
}

bool MixEngine::deckMuted(int deck) const {
    if (deck < 1 || deck > std::min(16, deckCount_)) return false;
    return (transport_.mutePublished.load(std::memory_order_relaxed) >> (deck - 1)) & 1;
}

float MixEngine::masterPeak() const { return std::bit_cast<float>(masterPeakBits_.load(std::memory_order_relaxed)); }

void MixEngine::retire(SPSCQueue<RefCounted*>& ring, const RefCounted* object) {
    if (!object) return;
    // A full ring keeps the object alive for the rest of the run: never freed here.
    (void)ring.push(const_cast<RefCounted*>(object));
}

}  // namespace sorvane
