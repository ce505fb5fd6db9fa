// The render thread's entry: drain the command ring, render in blocks of at most 4096 frames
// through the deck voices, faders, crossfader and the master, headphone and booth buses, then
// publish every deck's state.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "audio/engine/mix_engine.h"
#include "platform/realtime.h"

namespace sorvane {

void MixEngine::render(int frames, float* const* channels, int channelCount, float* const* deckOutputs) {
    realtime::RenderScope scope;
    realtime::DenormalsFlushed flushed;
    while (auto c = commands_.pop()) {
        // The link's cancel rules compare a deck before and after each command addressed to it.
        const int d = c->deck();
        DeckVoice* addressed = d >= 1 && d <= deckCount_ ? decks_[size_t(d - 1)].get() : nullptr;
        const double positionBefore = addressed ? addressed->position : 0;
        if (mixPoint_->watching() && addressed) {
            const auto before = MixPointLinkUnit::DeckBefore::of(*addressed);
            applyCommand(*c);
            mixPoint_->commandApplied(*c, d - 1, before, deckPointers_.data());
        } else {
            applyCommand(*c);
        }
        if (addressed && addressed->position != positionBefore && jumpsByCommand(c->kind)) ++addressed->commandJumps;
    }
    frames = std::max(frames, 0);
    if (!channels || channelCount < 2 || !channels[0] || !channels[1]) {
        // No master pair to write: the decks still advance, into the engine's own buffers.
        float* own[2] = {spareL_.get(), spareR_.get()};
        for (int offset = 0; offset < frames; offset += maxBlock)
            renderBlock(std::min(maxBlock, frames - offset), own, 2, 0, deckOutputs);
        preview_.publish();
        publish();
        return;
    }
    for (int offset = 0; offset < frames; offset += maxBlock)
        renderBlock(std::min(maxBlock, frames - offset), channels, channelCount, offset, deckOutputs);
    preview_.publish();
    recordTap_.write(channels[0], channels[1], frames);
    if (pcMasterOn_) pcMasterRing_->write(channels, frames);
    publish();
}

void MixEngine::publish() {
    for (int d = 0; d < deckCount_; ++d) published_[size_t(d)]->publish(*decks_[size_t(d)], bpmSyncOnly_);
    for (int d = 0; d < deckCount_; ++d) perfPublished_[size_t(d)]->publish(*decks_[size_t(d)]);
    // Skipped while a reader holds the box; the next callback writes again.
    (void)smartPublished_.tryPublish(smart_);
    (void)colorPublished_.tryPublish(colorRouting_.state());
    mixPoint_->publish();
    for (int d = 0; d < deckCount_; ++d) decks_[size_t(d)]->groove->publish();
    publishFx();
    sampler_.publish();
    if (!performanceFx_) return;
    for (int u = 0; u < 2; ++u) {
        (void)mergePublished_[u].tryPublish(merge_->unit(u + 1).state());
        (void)slidePublished_[u].tryPublish(slide_[u]->state());
    }
    (void)mergeSettingsPublished_.tryPublish(merge_->settings());
    for (int d = 0; d < deckCount_; ++d)
        padHeld_[size_t(d)].store(padFx_[size_t(d)]->held(), std::memory_order_relaxed);
}

void MixEngine::renderBlock(int n, float* const* channels, int channelCount, int offset, float* const* deckOutputs) {
    blocksRendered_.fetch_add(1, std::memory_order_relaxed);
    lastBlockFrames_.store(n, std::memory_order_relaxed);
    // 1. Clear the buses.
    for (int ch = 0; ch < channelCount; ++ch)
        if (channels[ch]) std::memset(channels[ch] + offset, 0, size_t(n) * sizeof(float));
    if (deckOutputs)
        for (int k = 2 * deckCount_; k < 2 * deckCount_ + 4; ++k)
            if (deckOutputs[k]) std::memset(deckOutputs[k] + offset, 0, size_t(n) * sizeof(float));

    // The stem effect mask in force: the drums while any deck's drum section is engaged.
    bool forced = false;
    for (const auto& drum : drumFx_) forced = forced || drum->engaged();
    stemFxInForce_ = forced ? StemFxMask::drums : stemFxMask_;
    stemFxPublished_.store((forced ? 256 : 0) | (stemFxInForce_ & 15) << 4 | (stemFxMask_ & 15),
                           std::memory_order_relaxed);

    // 2. Local beat length of decks with a beat map.
    for (auto& v : decks_) {
        if (v->map && v->track) {
            const double interval = v->map->interval(v->position / sampleRate_);
            v->mapBeatFrames = sampleRate_ * interval;
            v->gridBPM = 60.0 / interval;
        }
    }

    // 3. Mix point link: cancel on jumps, start incoming decks, hand over the master.
    mixPoint_->watchJumps(deckPointers_.data());
    if (auto master = mixPoint_->process(deckPointers_.data(), tuning_)) {
        explicitMaster_ = *master;
        sampler_.syncMaster = false;
    }

    // 4. Tempo sync and the smart fader.
    updateSync();

    // 6. Fader laws.
    const bool smartCurve = smartFader_.on && smartFader_.recommendedCurve;
    const int channelCurve = smartCurve ? MixerSettings::smartFaderChannelCurve : mixer_.channelFaderCurve;
    const float xfCurve = smartCurve ? MixerSettings::smartFaderCrossfaderCurve : mixer_.crossfaderCurve;

    // 7. Crossfader gains per sample.
    const float knee = MixerSettings::crossfaderKnee(xfCurve);
    auto side = [knee](float y) -> float {
        if (!(y > 0) || y <= knee) return 1;
        if (y > 1) return knee >= 1 ? 1.0f : 0.0f;
        return (1 - y) / (1 - knee);
    };
    float* xfA = xfA_.get();
    float* xfB = xfB_.get();
    for (int i = 0; i < n; ++i) {
        crossfaderSmoothed_ += (crossfader_ - crossfaderSmoothed_) * 0.002f;
        const float x = mixer_.crossfaderReverse ? 1 - crossfaderSmoothed_ : crossfaderSmoothed_;
        xfA[i] = side(x);
        xfB[i] = side(1 - x);
    }

    // 8. Output level.
    const float L = float(std::pow(10.0, double(mixer_.outputLevelDB) / 20.0));
    const bool cueBus = channelCount >= 4;
    float* masterL = channels[0] + offset;
    float* masterR = channels[1] + offset;
    float* cueL = cueBus ? channels[2] + offset : nullptr;
    float* cueR = cueBus ? channels[3] + offset : nullptr;
    const float* tables = MixerSettings::channelFaderTables();

    // 10. Decks.
    for (int d = 0; d < deckCount_; ++d) {
        DeckVoice& v = *decks_[size_t(d)];
        float* sl = scratchL_.get();
        float* sr = scratchR_.get();
        float* click = nullptr;
        if (v.metronomeSounding()) {
            click = clickBuffers_[size_t(d)].get();
            std::memset(click, 0, size_t(n) * sizeof(float));
        }
        mixPoint_->prepareSilence(d, v.position);
        // A deck a merge effect serves is never split: the merge acts on the whole deck.
        const int fxMask = deckEffectsActive(d) ? 0 : stemFxInForce_;
        float* partL = fxPartL_.get();
        float* partR = fxPartR_.get();
        const bool split = v.render(n, sl, sr, click, fxMask ? partL : nullptr, fxMask ? partR : nullptr, fxMask);
        mixPoint_->applySilence(d, sl, sr, n, nullptr, nullptr);

        // Mute ramp.
        if (d < TransportUnit::maxDecks) {
            float& g = transport_.muteGain[d];
            const float target = transport_.muteTarget[d];
            if (g != 1 || target != 1) {
                const float step = (target - g) / float(n);
                float gain = g;
                for (int i = 0; i < n; ++i) {
                    gain += step;
                    sl[i] *= gain;
                    sr[i] *= gain;
                }
                g = target;
            }
        }

        // Clicks go to the pre-listen pair, else the master on a two-channel device, else where
        // the pre-listen plays: the headphones unless the preview was sent to the master.
        if (click) {
            float *cl, *cr;
            if (deckOutputs) {
                cl = deckOutputs[2 * deckCount_ + 2] ? deckOutputs[2 * deckCount_ + 2] + offset : nullptr;
                cr = deckOutputs[2 * deckCount_ + 3] ? deckOutputs[2 * deckCount_ + 3] + offset : nullptr;
            } else if (!cueBus || !preview_.toHeadphones) {
                cl = masterL;
                cr = masterR;
            } else {
                cl = cueL;
                cr = cueR;
            }
            if (cl && cr)
                for (int i = 0; i < n; ++i) {
                    cl[i] += click[i] * metronome_.volume;
                    cr[i] += click[i] * metronome_.volume;
                }
        }

        if (deckOutputs) {
            float* pl = deckOutputs[2 * d];
            float* pr = deckOutputs[2 * d + 1];
            if (pl && pr)
                for (int i = 0; i < n; ++i) {
                    pl[offset + i] = L * sl[i];
                    pr[offset + i] = L * sr[i];
                }
        }

        // Fader and crossfader.
        const int a = d < 4 ? assign_[d] : assign_[3];
        const float* sideGain = a == -1 ? xfA : a == 1 ? xfB : nullptr;
        float* outL = deckOutL_.get();
        float* outR = deckOutR_.get();
        float* level = deckLevel_.get();
        float peakPost = 0, peakPre = 0;
        const bool toCue = cueBus && v.headphoneCue;
        for (int i = 0; i < n; ++i) {
            v.faderSmoothed += (v.fader - v.faderSmoothed) * 0.002f;
            const float f = std::clamp(v.faderSmoothed, 0.0f, 1.0f);
            const float fg = channelFaderGain(tables, channelCurve, f);
            const float c = sideGain ? sideGain[i] : 1.0f;
            const float preL = L * sl[i], preR = L * sr[i];
            outL[i] = c * fg * preL;
            outR[i] = c * fg * preR;
            level[i] = c * fg;
            if (toCue) {
                cueL[i] += preL;
                cueR[i] += preR;
            }
            peakPre = std::max(peakPre, std::max(std::fabs(preL), std::fabs(preR)));
            peakPost = std::max(peakPost, std::max(std::fabs(outL[i]), std::fabs(outR[i])));
        }
        v.peak = std::max(v.peak * 0.8f, peakPost);
        v.prePeak = std::max(v.prePeak * 0.8f, peakPre);
        // Channel effects; with a stem split they act on the chosen stems and the rest is added
        // back unprocessed.
        if (split) {
            for (int i = 0; i < n; ++i) {
                partL[i] *= L * level[i];
                partR[i] *= L * level[i];
                outL[i] -= partL[i];
                outR[i] -= partR[i];
            }
            deckEffects(d, partL, partR, level, n);
            for (int i = 0; i < n; ++i) {
                outL[i] += partL[i];
                outR[i] += partR[i];
            }
        } else {
            deckEffects(d, outL, outR, level, n);
        }
        for (int i = 0; i < n; ++i) {
            masterL[i] += outL[i];
            masterR[i] += outR[i];
        }
    }

    // 12. The sampler, its tempo and beat phase following the master deck when it syncs: into
    // its own pair when the caller takes one per channel, else into the master.
    {
        float* sl = masterL;
        float* sr = masterR;
        if (deckOutputs) {
            sl = deckOutputs[2 * deckCount_] ? deckOutputs[2 * deckCount_] + offset : nullptr;
            sr = deckOutputs[2 * deckCount_ + 1] ? deckOutputs[2 * deckCount_ + 1] + offset : nullptr;
        }
        const bool samplerCue = cueBus && !deckOutputs;
        // The sequencer's click: the sampler's second own pair, else the headphones when the
        // audio preferences send the metronome there and there are headphones, else the master.
        float* kl = masterL;
        float* kr = masterR;
        if (deckOutputs) {
            kl = deckOutputs[2 * deckCount_ + 2] ? deckOutputs[2 * deckCount_ + 2] + offset : nullptr;
            kr = deckOutputs[2 * deckCount_ + 3] ? deckOutputs[2 * deckCount_ + 3] + offset : nullptr;
        } else if (cueBus && metronome_.headphones) {
            kl = cueL;
            kr = cueR;
        }
        renderSampler(n, sl, sr, samplerCue ? cueL : nullptr, samplerCue ? cueR : nullptr, kl, kr);
    }

    smartDeckParts();

    // 13. Beat effect units aimed at the master, then the master's colour effect.
    processUnitsFor(0, masterL, masterR, n);
    masterColor_->process(masterL, masterR, n, colorRouting_.singleType, colorRouting_.singleOn && !smart_.on,
                          colorRouting_.param, currentMasterBPM());

    // 15. Pre-listen.
    if (preview_.hasTrack()) {
        float *pl = nullptr, *pr = nullptr;
        if (deckOutputs) {
            pl = deckOutputs[2 * deckCount_ + 2] ? deckOutputs[2 * deckCount_ + 2] + offset : nullptr;
            pr = deckOutputs[2 * deckCount_ + 3] ? deckOutputs[2 * deckCount_ + 3] + offset : nullptr;
        } else if (channelCount > 3 && preview_.toHeadphones) {
            pl = cueL;
            pr = cueR;
        } else {
            pl = masterL;
            pr = masterR;
        }
        if (pl && pr) retire(graveyard_, preview_.render(n, pl, pr));
    }

    // 16. Microphone and booth feed, before the master level.
    const bool boothBus = channelCount >= 6;
    float* boothL = boothBus ? channels[4] + offset : nullptr;
    float* boothR = boothBus ? channels[5] + offset : nullptr;
    if (mic_->isActive()) {
        mic_->render(n, masterL, masterR, boothL, boothR, *micRing_, currentMasterBPM());
    } else {
        mic_->publishIdle(*micRing_);
        if (boothBus) {
            std::memcpy(boothL, masterL, size_t(n) * sizeof(float));
            std::memcpy(boothR, masterR, size_t(n) * sizeof(float));
        }
    }
    if (boothBus) renderBooth(boothL, boothR, n);

    // 17. Master level, mono, headphones.
    const float cueFrom = transport_.masterCueGain;
    const float cueTo = transport_.masterCue ? 1.0f : 0.0f;
    for (int i = 0; i < n; ++i) {
        masterLevelSmoothed_ += (masterLevel_ - masterLevelSmoothed_) * 0.002f;
        float l = masterLevelSmoothed_ * masterL[i];
        float r = masterLevelSmoothed_ * masterR[i];
        if (mixer_.mono) l = r = (l + r) * 0.5f;
        masterL[i] = l;
        masterR[i] = r;
        if (cueBus) {
            const float s = cueFrom + (cueTo - cueFrom) * float(i + 1) / float(n);
            cueL[i] = l * hpGains_.master + hpGains_.cue * (s * l + cueL[i]);
            cueR[i] = r * hpGains_.master + hpGains_.cue * (s * r + cueR[i]);
        }
    }
    transport_.masterCueGain = cueTo;

    // 18. Master meter and output stage.
    float m = 0;
    for (int i = 0; i < n; ++i) m = std::max(m, std::max(std::fabs(masterL[i]), std::fabs(masterR[i])));
    if (!std::isfinite(m)) m = 1;
    m = std::min(1.0f, m);
    cratelineOutputStage(masterLimiter_, mixer_.limiter, masterL, masterR, n);

    // 19. Headphone pair.
    if (cueBus) cueClip(cueL, cueR, n, mixer_.limiter);

    // 20. Master peak.
    masterPeakHeld_ = std::max(masterPeakHeld_ * 0.8f, m);
    masterPeakBits_.store(std::bit_cast<uint32_t>(masterPeakHeld_), std::memory_order_relaxed);

    // 21. Jog cutter master.
    JogCutterMaster end;
    for (int d = 0; d < deckCount_; ++d) {
        const DeckVoice& v = *decks_[size_t(d)];
        if (v.isMaster && v.track && v.gridBPM > 0) {
            end.exists = true;
            end.isSelf = false;
            end.valid = v.syncPlayHeadValid();
            end.position = v.syncPlayHeadBeat();
            end.bpm = v.bpmNow();
        }
    }
    for (int d = 0; d < deckCount_; ++d) {
        DeckVoice& v = *decks_[size_t(d)];
        v.cutterMaster = end;
        v.cutterMaster.isSelf = end.exists && v.isMaster;
    }
}

double MixEngine::currentMasterBPM() const {
    if (!explicitMaster_ || *explicitMaster_ < 0 || *explicitMaster_ >= deckCount_) return 0;
    const DeckVoice& v = *decks_[size_t(*explicitMaster_)];
    return v.hasGrid() ? v.bpmNow() : 0;
}

float MixEngine::channelFaderGain(const float* tables, int curve, float f) {
    if (curve >= 0 && curve <= 2) {
        // Halfway cases round away from zero, as everywhere in the mixer laws.
        const int j = int(std::clamp(std::round(f * 1023.0f), 0.0f, 1023.0f));
        return tables[curve * 1024 + j];
    }
    if (curve == 3) {
        if (f >= 0.672f) return 1;
        if (f >= 0.328f) return std::exp((0.672f - f) * -4.2023f);
        const float r = f / 0.328f;
        return 0.2357f * r * r * r;
    }
    return f;
}

void MixEngine::renderBooth(float* left, float* right, int n) {
    if (booth_.mono || boothStereo_.left > 0 || boothStereo_.gain != 1) {
        for (int i = 0; i < n; ++i) {
            const float g = boothStereo_.next();
            const float l = left[i], r = right[i];
            left[i] = g * l + (1 - g) * r;
            right[i] = (1 - g) * l + g * r;
        }
    }
    cratelineOutputStage(boothLimiter_, booth_.limiterFollowsMaster ? mixer_.limiter : true, left, right, n);
}

}  // namespace sorvane
