#include "model/missing_features_model.h"

#include <algorithm>
#include <cmath>

#include "audio/input/mic_channel.h"
#include "control/mic_low_latency.h"
#include "model/model_seams.h"
#include "platform/defaults.h"

namespace sorvane {

namespace {

std::optional<double> finiteNumber(const DefaultsDictionary& d, const char* key) {
    if (const double* v = dictionaryEntry<double>(d, key); v && std::isfinite(*v)) return *v;
    if (const int64_t* v = dictionaryEntry<int64_t>(d, key)) return double(*v);
    return std::nullopt;
}

void readKnob(const DefaultsDictionary& d, const char* key, float& field) {
    if (auto v = finiteNumber(d, key)) field = float(std::clamp(*v, 0.0, 1.0));
}

}  // namespace

MissingFeaturesModel::MissingFeaturesModel(Defaults& defaults) : defaults_(defaults) {
    const DefaultsDictionary d = defaults_.dictionaryValue("missingFeatures").value_or(DefaultsDictionary{});
    readKnob(d, "level", micLevel_);
    readKnob(d, "low", micLow_);
    readKnob(d, "high", micHigh_);
    readKnob(d, "fxLevel", micFxLevel_);
    readKnob(d, "level2", micLevel2_);
    readKnob(d, "mid", micMid_);
    if (const int64_t* v = dictionaryEntry<int64_t>(d, "micCount"); v && (*v == 1 || *v == 2)) micCount_ = int(*v);
    if (const int64_t* v = dictionaryEntry<int64_t>(d, "fx"); v && *v >= 0 && *v <= 3) micFx_ = int(*v);
    if (const bool* v = dictionaryEntry<bool>(d, "talkover")) talkover_ = *v;
    if (const bool* v = dictionaryEntry<bool>(d, "reducer")) feedbackReducer_ = *v;
    if (const int64_t* v = dictionaryEntry<int64_t>(d, "reducerType"); v && (*v == 0 || *v == 1))
        feedbackType_ = FeedbackReducerType(*v);
    if (const int64_t* v = dictionaryEntry<int64_t>(d, "talkoverMode"); v && (*v == 0 || *v == 1))
        talkoverMode_ = TalkoverMode(*v);
    if (auto v = finiteNumber(d, "talkoverLevel")) talkoverLevelDB_ = std::clamp(*v, -40.0, 0.0);
}

void MissingFeaturesModel::attach(EnginePort* engine, std::function<void()> unitSettingsChanged) {
    engine_ = engine;
    unitSettingsChanged_ = std::move(unitSettingsChanged);
    using K = MicControlKind;
    send(MicControl::knob(K::level, micLevel_));
    send(MicControl::knob(K::level2, micLevel2_));
    send(MicControl::number(K::micCount, micCount_));
    send(MicControl::eq(2, micMid_));
    send(MicControl::eq(0, micLow_));
    send(MicControl::eq(1, micHigh_));
    send(MicControl::number(K::fxType, micFx_));
    send(MicControl::knob(K::fxLevel, micFxLevel_));
    send(MicControl::of(K::talkover, talkover_));
    send(MicControl::number(K::talkoverMode, int(talkoverMode_)));
    send(MicControl::talkoverLevel(talkoverLevelDB_));
    send(MicControl::of(K::feedbackReducer, feedbackReducer_));
    send(MicControl::number(K::feedbackType, int(feedbackType_)));
}

void MissingFeaturesModel::send(const MicControl& control) {
    if (engine_) engine_->send(control.command());
}

void MissingFeaturesModel::save() {
    if (!engine_) return;
    // The entries of the settings this model does not hold yet stay as they were stored.
    DefaultsDictionary d = defaults_.dictionaryValue("missingFeatures").value_or(DefaultsDictionary{});
    d["level"] = double(micLevel_);
    d["low"] = double(micLow_);
    d["high"] = double(micHigh_);
    d["fxLevel"] = double(micFxLevel_);
    d["level2"] = double(micLevel2_);
    d["mid"] = double(micMid_);
    d["micCount"] = int64_t(micCount_);
    d["fx"] = int64_t(micFx_);
    d["talkover"] = talkover_;
    d["reducer"] = feedbackReducer_;
    d["reducerType"] = int64_t(feedbackType_);
    d["talkoverMode"] = int64_t(talkoverMode_);
    d["talkoverLevel"] = talkoverLevelDB_;
    defaults_.set("missingFeatures", d);
}

void MissingFeaturesModel::setMicFxOn(bool on) {
    micFxOn_ = on;
    send(MicControl::of(MicControlKind::fxOn, on && !micLowLatencyMode_));
}

void MissingFeaturesModel::setTalkover(bool on) {
    talkover_ = on;
    send(MicControl::of(MicControlKind::talkover, on && !micLowLatencyMode_));
    save();
}

void MissingFeaturesModel::setTalkoverMode(TalkoverMode mode) {
    talkoverMode_ = mode;
    send(MicControl::number(MicControlKind::talkoverMode, int(mode)));
    save();
    if (unitSettingsChanged_) unitSettingsChanged_();
}

void MissingFeaturesModel::setTalkoverLevelDB(double dB) {
    if (!std::isfinite(dB)) return;
    talkoverLevelDB_ = std::clamp(dB, -40.0, 0.0);
    send(MicControl::talkoverLevel(talkoverLevelDB_));
    save();
    if (unitSettingsChanged_) unitSettingsChanged_();
}

void MissingFeaturesModel::setMicLowLatency(bool setting, bool connected, const std::string& device) {
    using K = MicControlKind;
    const std::optional<int> mode = MicLowLatency::lockedMode(setting, connected, device);
    if (mode == micLowLatencyMode_) return;
    if (micLowLatencyMode_) {
        micLowLatencyMode_.reset();
        setMicFxOn(lowLatencySavedFxOn_);
        send(MicControl::knob(K::fxLevel, micFxLevel_));
        send(MicControl::of(K::talkover, talkover_));
        send(MicControl::of(K::feedbackReducer, feedbackReducer_));
        send(MicControl::number(K::feedbackType, int(feedbackType_)));
        send(MicControl::of(K::on, micOpen()));
    }
    if (!mode) return;
    lowLatencySavedFxOn_ = micFxOn_;
    micLowLatencyMode_ = mode;
    setMicFxOn(false);
    send(MicControl::of(K::talkover, false));
    send(MicControl::of(K::feedbackReducer, false));
    send(MicControl::of(K::on, false));
}

}  // namespace sorvane
