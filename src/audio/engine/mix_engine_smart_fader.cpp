// The smart fader: decks 1 and 2 share one tempo that slides from deck 1's to deck 2's as the
// mix moves, the quieter deck follows the louder one's beat, the bass of the deck being faded
// out is cut and its echo is armed while it fades.
#include <algorithm>
#include <bit>
#include <cmath>

#include "audio/engine/mix_engine.h"

namespace sorvane {

void MixEngine::applySmartFader(const SmartFaderSettings& s) {
    if (s.on && !smartFader_.on) {
        smartShare_[0] = smartShare_[1] = -1;
        smartEchoArmed_[0] = smartEchoArmed_[1] = false;
    }
    smartFader_ = s;
    smartFaderBits_.store(s.bits(), std::memory_order_relaxed);
    const int pair = std::min(deckCount_, 2);
    for (int d = 0; d < pair; ++d) {
        DeckVoice& v = *decks_[size_t(d)];
        if (s.on) {
            v.apply(EngineCommand::deckBool(CommandKind::setSync, d + 1, true), tuning_);
        } else {
            if (v.smartLowKnob != 0.5) {
                v.smartLowKnob = 0.5;
                v.eqDirty = true;
            }
            smartEcho_[d].on = false;
            (void)smartEchoPublished_[d].tryPublish(smartEcho_[d]);
        }
    }
}

float MixEngine::smartFaderWeight(int index) const {
    const DeckVoice& v = *decks_[size_t(index)];
    const bool recommended = smartFader_.recommendedCurve;
    const int channelCurve = recommended ? MixerSettings::smartFaderChannelCurve : mixer_.channelFaderCurve;
    const float xfCurve = recommended ? MixerSettings::smartFaderCrossfaderCurve : mixer_.crossfaderCurve;
    const float channel =
        smartFader_.fader == 1
            ? 1.0f
            : channelFaderGain(MixerSettings::channelFaderTables(), channelCurve, std::clamp(v.fader, 0.0f, 1.0f));
    if (smartFader_.fader == 2) return channel;
    const float x = mixer_.crossfaderReverse ? 1 - crossfader_ : crossfader_;
    const float knee = MixerSettings::crossfaderKnee(xfCurve);
    const auto gain = [knee](float y) -> float {
        if (!(y > 0) || y <= knee) return 1;
        if (y > 1) return knee >= 1 ? 1.0f : 0.0f;
        return (1 - y) / (1 - knee);
    };
    const int side = index < 4 ? assign_[index] : assign_[3];
    const float cross = side == 0 ? 1.0f : gain(side == -1 ? x : 1 - x);
    return channel * cross;
}

void MixEngine::updateSmartFader() {
    DeckVoice* deck[2] = {decks_[0].get(), decks_[1].get()};
    const double w[2] = {smartFaderWeight(0), smartFaderWeight(1)};
    const double sum = w[0] + w[1];
    if (sum > 0.000001) {
        smartFaderTempo_ = deck[0]->gridBPM + (w[1] / sum) * (deck[1]->gridBPM - deck[0]->gridBPM);
    } else if (smartFaderTempo_ <= 0) {
        smartFaderTempo_ = deck[0]->gridBPM;
    }
    if (!std::isfinite(smartFaderTempo_)) smartFaderTempo_ = deck[0]->gridBPM;
    smartFaderTempoBits_.store(std::bit_cast<uint64_t>(smartFaderTempo_), std::memory_order_relaxed);
    const int leader = w[0] >= w[1] ? 0 : 1;
    const DeckVoice& lead = *deck[leader];

    for (int k = 0; k < 2; ++k) {
        DeckVoice& v = *deck[k];
        v.isMaster = k == leader;
        double u = smartFaderTempo_ / v.gridBPM;
        const bool running = v.playing || v.previewing;
        if (k != leader && running && (lead.playing || lead.previewing)) {
            const double d = v.beatPosition(v.position) - lead.beatPosition(lead.position);
            const double C = (d - std::round(d)) * v.beatLength();
            if (std::isfinite(C)) {
                if (v.justStarted) {
                    v.justStarted = false;
                    v.position = std::clamp(v.position - C, 0.0, double(std::max<int64_t>(v.frames - 1, 0)));
                } else {
                    u += std::clamp(-C / (0.3 * sampleRate_), -0.04 * u, 0.04 * u);
                }
            }
        }
        if (std::isfinite(u)) v.syncRate = u;
        else v.syncRate.reset();
        v.beatSynced = true;

        // The deck being faded out loses its bass.
        const double s = sum > 0.000001 ? w[k] / sum : 0.5;
        const double cut = std::clamp((0.5 - s) * 2, 0.0, 1.0);
        const double low = (1 - cut) * 0.5;
        if (std::fabs(v.smartLowKnob - low) > 0.004) {
            v.smartLowKnob = low;
            v.eqDirty = true;
        }
        // The echo is armed while the share falls and disarmed when it rises again.
        const double p = smartShare_[k];
        if (p >= 0) {
            if (s < p - 0.0001) smartEchoArmed_[k] = true;
            else if (s > p + 0.0001) smartEchoArmed_[k] = false;
        }
        smartShare_[k] = s;
        SmartEcho& echo = smartEcho_[k];
        echo.target = k + 1;
        echo.depth = float(cut * 0.8);
        echo.on = smartEchoArmed_[k] && cut > 0.02 && running;
        (void)smartEchoPublished_[k].tryPublish(echo);
    }
}

}  // namespace sorvane
