// Applying queued commands on the render thread: engine-level state, commands that reach
// several decks, and the hand-over of tracks and maps between decks and the retirement rings.
#include <algorithm>
#include <cmath>

#include "audio/dsp/jog_cutter_tables.h"
#include "audio/engine/mix_engine.h"
#include "audio/deck/stem_set.h"
#include "audio/dsp/tempo_rules.h"

namespace sorvane {

void MixEngine::masterLeaves(int index) {
    if (!explicitMaster_ || *explicitMaster_ != index) return;
    explicitMaster_.reset();
    for (int j = 0; j < deckCount_; ++j)
        if (j != index && decks_[size_t(j)]->track) {
            explicitMaster_ = j;
            return;
        }
}

void MixEngine::applyPreview(const EngineCommand& c) {
    const auto& n = c.p.nested;
    switch (PreviewControlKind(n.i0)) {
    case PreviewControlKind::play:
        retire(graveyard_, preview_.play(static_cast<const TrackBuffer*>(n.object), n.d0));
        return;
    case PreviewControlKind::seek: preview_.seek(n.d0); return;
    case PreviewControlKind::volume: preview_.setVolume(n.f0); return;
    case PreviewControlKind::toHeadphones: preview_.toHeadphones = n.flag; return;
    case PreviewControlKind::stop: preview_.stop(); return;
    }
    retire(graveyard_, c.reference());
}

void MixEngine::applyCommand(const EngineCommand& c) {
    const auto forward = [&] {
        if (DeckVoice* v = voice(c.deck())) v->apply(c, tuning_);
    };
    switch (c.kind) {
    case CommandKind::load: {
        auto* track = static_cast<TrackBuffer*>(c.p.deckRef.object);
        DeckVoice* v = voice(c.p.deckRef.deck);
        if (!track) return;
        if (!v) {
            retire(graveyard_, track);
            return;
        }
        retire(graveyard_, v->track);
        retire(mapGraveyard_, v->detachMap());
        retire(stemGraveyard_, v->detachStems());
        v->attach(track);
        deckLoaded(c.p.deckRef.deck);
        for (int u = 1; merge_ && u <= 2; ++u)
            if (merge_->unit(u).deck == c.p.deckRef.deck) merge_->unit(u).trackLoaded();
        masterLeaves(c.p.deckRef.deck - 1);
        mixPoint_->trackChanged(c.p.deckRef.deck);
        return;
    }
    case CommandKind::unload: {
        DeckVoice* v = voice(c.p.deckOnly.deck);
        if (!v) return;
        retire(mapGraveyard_, v->detachMap());
        retire(stemGraveyard_, v->detachStems());
        const TrackBuffer* t = v->detach();
        retire(graveyard_, t);
        deckLoaded(c.p.deckOnly.deck);
        if (t) masterLeaves(c.p.deckOnly.deck - 1);
        mixPoint_->trackChanged(c.p.deckOnly.deck);
        return;
    }
    case CommandKind::setGrid: {
        DeckVoice* v = voice(c.p.grid.deck);
        if (!v) return;
        retire(mapGraveyard_, v->detachMap());
        v->apply(c, tuning_);
        return;
    }
    case CommandKind::setBeatMap: {
        auto* map = static_cast<BeatMap*>(c.p.deckRef.object);
        DeckVoice* v = voice(c.p.deckRef.deck);
        if (!map) {
            if (v) retire(mapGraveyard_, v->detachMap());
            return;
        }
        if (!v || !v->track) {
            retire(mapGraveyard_, map);
            return;
        }
        retire(mapGraveyard_, v->detachMap());
        v->attachMap(map);
        return;
    }
    case CommandKind::stems: {
        const auto& n = c.p.nested;
        DeckVoice* v = voice(n.deck);
        if (n.sub == uint8_t(StemControlKind::load)) {
            // The stem set's own track check belongs to the stem service; without it a set is
            // taken only by a loaded deck.
            const auto* set = dynamic_cast<const StemSet*>(n.object);
            if (!v || !v->track || (set && set->track() != v->track)) retire(stemGraveyard_, n.object);
            else retire(stemGraveyard_, v->attachStems(n.object));
        } else if (n.sub == uint8_t(StemControlKind::unload)) {
            if (v) retire(stemGraveyard_, v->detachStems());
        } else if (v) {
            // press, setOn, solo, level, reset: part in i0, on in flag, level in f0.
            v->stems.apply(DeckStems::Control(n.sub), n.i0, n.flag, n.f0);
        }
        return;
    }
    case CommandKind::copyDeck: {
        DeckVoice* from = voice(c.p.pair.from);
        DeckVoice* to = voice(c.p.pair.to);
        if (!from || !to || from == to || !from->track || !to->track) return;
        DeckVoice::PlayState s;
        s.position = from->position;
        s.loopStart = from->loopStart;
        s.loopEnd = from->loopEnd;
        s.tempo = from->tempo;
        s.tempoRange = from->tempoRange;
        s.loopActive = from->loopActive;
        s.activeLoop = from->activeLoop;
        s.slip = from->slip;
        s.quantize = from->quantize;
        s.keyLock = from->keyLock;
        s.keyShift = from->keyShift;
        to->adopt(s);
        return;
    }
    case CommandKind::setMaster: {
        const int d = c.p.deckOnly.deck;
        if (d >= 1 && d <= deckCount_) explicitMaster_ = d - 1;
        else explicitMaster_.reset();
        sampler_.syncMaster = false;
        return;
    }
    case CommandKind::toggleSync:
    case CommandKind::setSync: {
        const int d = c.deck();
        const bool turningOn = c.kind == CommandKind::setSync && c.p.deckBool.on;
        if (!turningOn && smartFader_.on && (d == 1 || d == 2)) return;
        forward();
        return;
    }
    case CommandKind::setSyncType: bpmSyncOnly_ = c.p.b; return;
    case CommandKind::setOctaveSync: allowOctaveSync_ = c.p.b; return;
    case CommandKind::setQuantize: {
        const int d = c.p.deckBool.deck;
        if (quantizeAll_ && d >= 1 && d <= deckCount_) {
            for (int k = 1; k <= deckCount_; ++k)
                decks_[size_t(k - 1)]->apply(EngineCommand::deckBool(CommandKind::setQuantize, k, c.p.deckBool.on),
                                             tuning_);
        } else {
            forward();
        }
        return;
    }
    case CommandKind::quantizeSettings: {
        QuantizeSettings s = c.p.quantize;
        quantizeAll_ = s.allDecks;
        auto limit = [](double v, double fallback) { return std::isfinite(v) && v >= 0 ? std::min(v, 4.0) : fallback; };
        s.snapBeats = limit(s.snapBeats, 1.0);
        s.hotCueBeats = limit(s.hotCueBeats, 0.25);
        s.loopBeats = limit(s.loopBeats, 1.0);
        for (auto& v : decks_) v->quantizeSettings = s;
        sampler_.loopQuantizeBeats = s.loopBeats;
        return;
    }
    case CommandKind::smartFader: applySmartFader(c.p.smartFader); return;
    case CommandKind::keyShift:
    case CommandKind::semitone: {
        if (!voice(c.deck())) return;
        forward();
        for (auto& v : decks_) v->keySync = false;
        return;
    }
    case CommandKind::keySync: {
        if (!voice(c.p.deckBool.deck)) return;
        for (auto& v : decks_) v->keySync = c.p.deckBool.on;
        if (!c.p.deckBool.on) return;
        if (auto r = keyReference(std::nullopt))
            for (int j = 0; j < deckCount_; ++j)
                if (j != *r) matchKey(j, *r);
        return;
    }
    case CommandKind::setKey: {
        DeckVoice* v = voice(c.p.deckSlot.deck);
        if (!v) return;
        v->apply(c, tuning_);
        const int index = c.p.deckSlot.deck - 1;
        if (v->keySync)
            if (auto r = keyReference(index)) matchKey(index, *r);
        return;
    }
    case CommandKind::keyReset: {
        DeckVoice* v = voice(c.p.deckOnly.deck);
        if (!v || !v->track) return;
        if (v->pitchLocked()) {
            const bool hadKeySync = v->keySync;
            v->apply(c, tuning_);
            if (hadKeySync)
                for (auto& d : decks_) d->keySync = false;
        } else if (std::fabs(12 * std::log2(std::max(v->tempoRate(), 0.000001))) >= 0.005) {
            v->refused(DeckRefusal::keyResetNeedsMasterTempo);
        }
        return;
    }
    case CommandKind::setSmartCue:
        for (auto& v : decks_) v->smartCue = c.p.b;
        return;
    case CommandKind::setGateCue:
        for (auto& v : decks_) v->gateCue = c.p.b;
        return;
    case CommandKind::crossfader:
        if (std::isfinite(c.p.f)) crossfader_ = std::clamp(c.p.f, 0.0f, 1.0f);
        return;
    case CommandKind::crossfaderAssign: {
        const int d = c.p.deckInt.deck;
        if (d < 1 || d > deckCount_) return;
        const int side = std::clamp(c.p.deckInt.value, -1, 1);
        const int slot = d <= 3 ? d - 1 : 3;
        assign_[slot] = side;
        assignShown_[slot].store(side, std::memory_order_relaxed);
        return;
    }
    case CommandKind::mixerSettings: {
        MixerSettings s = c.p.mixer;
        s.channelFaderCurve = std::clamp(s.channelFaderCurve, 0, 2);
        s.crossfaderCurve = std::isfinite(s.crossfaderCurve) ? std::clamp(s.crossfaderCurve, 0.0f, 1.0f) : 0.5f;
        s.outputLevelDB = std::isfinite(s.outputLevelDB) ? std::clamp(s.outputLevelDB, -21.0f, 0.0f) : -9.0f;
        mixer_ = s;
        for (auto& v : decks_) {
            if (v->isolator != s.isolator || v->eqTypeNVS2 != s.eqTypeNVS2) {
                v->isolator = s.isolator;
                v->eqTypeNVS2 = s.eqTypeNVS2;
                v->eqDirty = true;
            }
        }
        return;
    }
    case CommandKind::masterLevel:
        if (std::isfinite(c.p.f)) masterLevel_ = CratelineMixerLaw::master(std::clamp(c.p.f, 0.0f, 1.0f));
        return;
    case CommandKind::headphoneMix:
        if (std::isfinite(c.p.floats.a)) hpMix_ = std::clamp(c.p.floats.a, 0.0f, 1.0f);
        if (std::isfinite(c.p.floats.b)) hpLevel_ = std::clamp(c.p.floats.b, 0.0f, 1.0f);
        hpGains_ = CratelineMixerLaw::headphoneGains(hpMix_, hpLevel_);
        return;
    case CommandKind::stemSettings: {
        const auto s = StemSettings::fromBits(c.p.nested.i0);
        for (auto& v : decks_) {
            v->stems.settings = s;
            if (!s.fourStems && v->stems.soloPart == 2) v->stems.soloPart = -1;
            v->stems.recompute();  // three stems: the bass follows the instrumental part
        }
        stemSettingsBits_.store(s.bits(), std::memory_order_relaxed);
        return;
    }
    case CommandKind::colorFXParam:
        if (std::isfinite(c.p.f)) {
            const float v = std::clamp(c.p.f, 0.0f, 1.0f);
            for (auto& d : decks_) d->cfxParam = v;
            colorRouting_.param = v;
        }
        return;
    case CommandKind::extras: {
        const auto& n = c.p.nested;
        switch (ExtrasKind(n.sub)) {
        case ExtrasKind::pcMasterOut: pcMasterOn_ = n.flag; return;
        case ExtrasKind::mic: mic_->apply(MicControl::from(c)); return;
        case ExtrasKind::booth: {
            BoothSettings b{n.flag, n.i0 != 0};
            if (b.mono != booth_.mono) boothStereo_.setTarget(b.mono ? 0.5f : 1.0f);
            booth_ = b;
            return;
        }
        case ExtrasKind::vinylSpeedAdjust: {
            auto secs = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 10.0) : 0.0; };
            for (auto& v : decks_) {
                v->vinylBrakeSeconds = secs(n.d0);
                v->vinylStartSeconds = secs(double(n.f0));
            }
            return;
        }
        case ExtrasKind::vinylSpeedSteps: {
            for (int j = 0; j < deckCount_; ++j) {
                if ((j & 1) != (n.deck & 1)) continue;
                decks_[size_t(j)]->vinylBrakeSeconds = VinylSpeedAdjust::milliseconds(n.i0) / 1000.0;
                decks_[size_t(j)]->vinylStartSeconds = VinylSpeedAdjust::milliseconds(n.i1) / 1000.0;
            }
            return;
        }
        case ExtrasKind::masterCue: transport_.setMasterCue(n.flag); return;
        case ExtrasKind::mute:
            if (n.deck >= 1 && n.deck <= deckCount_) transport_.setMute(n.deck, n.flag);
            return;
        case ExtrasKind::jogCutter:
            if (DeckVoice* v = voice(n.deck)) v->setJogCutter(n.flag);
            return;
        case ExtrasKind::jogCutterMove:
            if (DeckVoice* v = voice(n.deck))
                if (auto index = JogCutter::index(n.i0)) v->jogCutterMove(*index);
            return;
        case ExtrasKind::jogSampler:
            for (auto& v : decks_) v->jogSampler = n.flag;
            return;
        case ExtrasKind::exportSequence: (void)sampler_.apply(c); return;
        case ExtrasKind::jogCutterBank: {
            const auto* bank = reinterpret_cast<const JogCutterBank*>(n.object);
            if (bank)
                for (auto& v : decks_) v->cutter.bank = bank->view();
            return;
        }
        case ExtrasKind::jogCutterSettings:
            for (auto& v : decks_) {
                v->cutter.jumpLastCue = n.flag;
                v->cutter.halveSpeed = n.i0 != 0;
                v->cutter.thresholdBPM = std::isfinite(n.f0) ? n.f0 : 150.0f;
            }
            return;
        default: return;
        }
    }
    case CommandKind::deckAnalysis:
    case CommandKind::perf: forward(); return;
    case CommandKind::hotCue:
        if (c.p.deckSlot.flag)
            for (int u = 1; merge_ && u <= 2; ++u)
                if (merge_->unit(u).deck == c.p.deckSlot.deck) merge_->unit(u).hotCue();
        forward();
        return;
    case CommandKind::smartCFX:
        smart_.on = c.p.b;
        refreshColorRouting();
        return;
    case CommandKind::smartCFXPreset:
        if (c.p.i >= 0 && c.p.i <= 7) smart_.preset = c.p.i;
        return;
    case CommandKind::colorFXType:
        // The decks take the type through the colour routing of the effect units.
        if (auto e = colorEffectFromRaw(c.p.i)) colorRouting_.singleType = *e;
        refreshColorRouting();
        return;
    case CommandKind::fx:
    case CommandKind::fxMode:
    case CommandKind::fxSlot: applyFxCommand(c); return;
    case CommandKind::effect: applyEffect(c); return;
    case CommandKind::padFx:
    case CommandKind::padFxPreset:
    case CommandKind::padFxBeat:
    case CommandKind::padFxEnd: applyPad(c); return;
    case CommandKind::stemFx: stemFxMask_ = c.p.i & 15; return;
    case CommandKind::mixPoint:
        mixPoint_->apply(MixPointControl::from(c), deckPointers_.data(), tuning_);
        return;
    case CommandKind::audioPrefs:
        if (c.p.nested.sub == uint8_t(AudioPrefsKind::metronome)) {
            const auto& n = c.p.nested;
            metronome_.volume = std::isfinite(n.f0) ? std::clamp(n.f0, 0.0f, 1.0f) : 1.0f;
            metronome_.sound = std::clamp(n.i0, 0, 2);
            metronome_.headphones = n.flag;
            for (auto& v : decks_) v->metronome.sound = metronome_.sound;
            sampler_.metronomeSound = metronome_.sound;
            publishMetronome();
            return;
        }
        if (c.p.nested.sub == uint8_t(AudioPrefsKind::preview)) {
            applyPreview(c);
            return;
        }
        retire(graveyard_, c.reference());
        return;
    case CommandKind::sampler:
        // The sampler takes over (or hands back) the buffer a load carries.
        if (sampler_.apply(c)) explicitMaster_.reset();
        return;
    case CommandKind::groove:
        if (applyGroove(c)) return;
        // Sounds these carry go back for release off the render thread.
        retire(graveyard_, c.reference());
        return;
    default: forward(); return;
    }
}

}  // namespace sorvane
