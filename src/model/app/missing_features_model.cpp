#include "model/app/missing_features_model.h"

#include <algorithm>
#include <cmath>

#include "audio/input/mic_channel.h"
#include "audio/input/mic_input.h"
#include "audio/output/pc_master_output.h"
#include "control/router/mic_low_latency.h"
#include "model/app/model_seams.h"
#include "model/app/ui_text.h"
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
    if (const bool* v = dictionaryEntry<bool>(d, "panel")) micPanelShown_ = *v;
    if (const std::string* v = dictionaryEntry<std::string>(d, "micDevice")) micDeviceName_ = *v;
    if (const int64_t* v = dictionaryEntry<int64_t>(d, "micChannel")) micChannel_ = int(std::clamp<int64_t>(*v, 1, 64));
    // The microphone opens again at attach, not while the settings are read.
    if (const bool* v = dictionaryEntry<bool>(d, "micOn")) savedMicOn_ = *v;
    // The single switch of earlier versions becomes the first choice of units without one.
    if (const bool* v = dictionaryEntry<bool>(d, "pcMaster"); v && !defaults_.object("pcMasterBefore21S"))
        defaults_.set("pcMasterBefore21S", *v);
}

MissingFeaturesModel::~MissingFeaturesModel() { shutdown(); }

void MissingFeaturesModel::attach(EnginePort* engine, std::function<void()> unitSettingsChanged, Devices devices) {
    engine_ = engine;
    unitSettingsChanged_ = std::move(unitSettingsChanged);
    devices_ = std::move(devices);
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
    if (savedMicOn_) setMicOn(true);
    if (devices_.facts) outputChanged(devices_.facts().output);
}

void MissingFeaturesModel::attach(EnginePort* engine, std::function<void()> unitSettingsChanged) {
    attach(engine, std::move(unitSettingsChanged), Devices{});
}

void MissingFeaturesModel::shutdown() {
    if (micInput_) micInput_->stop();
    micInput_.reset();
    if (pcOutput_) pcOutput_->stop();
    pcOutput_.reset();
}

// ---------------------------------------------------------------------------------------------
// The microphone switch

void MissingFeaturesModel::setMicOn(bool on) {
    if (on == micOn_) return;
    micOn_ = on;
    if (on) openMic();
    else closeMic(false);
    save();
}

void MissingFeaturesModel::setMicDeviceName(const std::string& name) {
    if (name == micDeviceName_) return;
    micDeviceName_ = name;
    if (!name.empty() && micNeedsDevice_) {
        micNeedsDevice_ = false;
        micMessage_.clear();
    }
    save();
    if (micOn_) {
        closeMic(true);
        openMic();
    }
}

void MissingFeaturesModel::setMicCount(int count) {
    if ((count != 1 && count != 2) || count == micCount_) return;
    micCount_ = count;
    send(MicControl::number(MicControlKind::micCount, micCount_));
    save();
    if (micOn_) {
        closeMic(true);
        openMic();
    }
}

void MissingFeaturesModel::setMicChannel(int channel) {
    const int c = std::clamp(channel, 1, 64);
    if (c == micChannel_) return;
    micChannel_ = c;
    save();
    if (micOn_) {
        closeMic(true);
        openMic();
    }
}

void MissingFeaturesModel::setMicPanelShown(bool shown) {
    micPanelShown_ = shown;
    save();
}

std::vector<MicDeviceInfo> MissingFeaturesModel::inputDevices() const {
    if (!devices_.backend) return {};
    std::optional<uint32_t> equipment;
    if (devices_.facts)
        if (auto out = devices_.facts().output) equipment = out->id;
    return MicInput::chooserOrder(MicInput::inputDevices(*devices_.backend), equipment);
}

void MissingFeaturesModel::askForInput() {
    micNeedsDevice_ = true;
    micPanelShown_ = true;
    micMessage_ = ui(inputDevices().empty() ? "mic.message.noDevice" : "mic.message.choose");
    setMicOn(false);
}

void MissingFeaturesModel::openMic() {
    if (!engine_) return;
    micMessage_.clear();
    // Linux asks no permission for capture: the device is started at once.
    const MicDeviceChoice choice = MicInput::resolve(micDeviceName_, inputDevices());
    switch (choice.kind) {
    case MicDeviceChoice::Kind::chooseFirst: askForInput(); return;
    case MicDeviceChoice::Kind::gone:
        micMessage_ = ui("mic.message.deviceGone", {choice.name});
        setMicOn(false);
        return;
    case MicDeviceChoice::Kind::open: break;
    }
    const MicDeviceInfo& device = choice.device;
    const int first = device.inputChannels < 2 ? 1 : std::min(device.inputChannels, std::max(1, micChannel_));
    const std::optional<int> second = micCount_ == 2 ? std::optional<int>(first + 1) : std::nullopt;
    std::string failure;
    if (!devices_.micRing) {
        failure = "no engine";
    } else if (auto created = MicInput::create(*devices_.backend, device, devices_.micRing, devices_.sampleRate,
                                               first, second)) {
        if (auto started = created.value()->start()) micInput_ = std::move(created.value());
        else failure = started.error().description();
    } else {
        failure = created.error().description();
    }
    if (!micInput_) {
        micMessage_ = ui("mic.message.openFailed", {device.name, failure});
        setMicOn(false);
        return;
    }
    send(MicControl::of(MicControlKind::on, !micLowLatencyMode_));
}

void MissingFeaturesModel::closeMic(bool) {
    if (engine_) send(MicControl::of(MicControlKind::on, false));
    if (micInput_) micInput_->stop();
    micInput_.reset();
}

// ---------------------------------------------------------------------------------------------
// PC MASTER OUT

std::optional<bool> MissingFeaturesModel::savedPcSpeaker(int unit) const {
    const auto d = defaults_.dictionaryValue("pcSpeakerSelected");
    if (!d) return std::nullopt;
    if (const bool* v = dictionaryEntry<bool>(*d, PcMasterOutRules::key(unit).c_str())) return *v;
    return std::nullopt;
}

void MissingFeaturesModel::savePcSpeaker(bool on, int unit) {
    DefaultsDictionary d = defaults_.dictionaryValue("pcSpeakerSelected").value_or(DefaultsDictionary{});
    // Entries of another type are dropped: the stored value is a dictionary of flags.
    for (auto it = d.begin(); it != d.end();)
        it = std::holds_alternative<bool>(it->second.v) ? std::next(it) : d.erase(it);
    d[PcMasterOutRules::key(unit)] = on;
    defaults_.set("pcSpeakerSelected", d);
}

void MissingFeaturesModel::setPcMasterOut(bool on) {
    const bool changed = on != pcMasterOut_;
    pcMasterOut_ = on;
    if (changed) applyPcMasterOut();
    if (pcMasterUnit_) savePcSpeaker(on, *pcMasterUnit_);
}

void MissingFeaturesModel::outputChanged(const std::optional<AudioDeviceInfo>& output) {
    std::optional<AudioDeviceInfo> builtIn;
    if (devices_.backend) builtIn = PcMasterOutput::builtInOutputDevice(*devices_.backend);
    pcMasterUnit_.reset();
    const std::optional<int> unit = output ? PcMasterOutRules::unitIndex(output->name) : std::nullopt;
    pcMasterAvailable_ = unit && builtIn && !PcMasterOutput::isBuiltIn(*devices_.backend, output->id);
    if (unit) {
        std::optional<bool> choice = savedPcSpeaker(*unit);
        if (!choice) {
            choice = defaults_.boolValue("pcMasterBefore21S").value_or(true);
            savePcSpeaker(*choice, *unit);
        }
        setPcMasterOut(*choice);
        pcMasterUnit_ = unit;
    }
    applyPcMasterOut();
}

void MissingFeaturesModel::applyPcMasterOut() {
    if (!engine_ || !devices_.backend) return;
    const OutputFacts f = devices_.facts ? devices_.facts() : OutputFacts{};
    const bool plays = pcMasterAvailable_ && pcMasterOut_ &&
                       PcMasterOutRules::unitIndex(f.output ? f.output->name : std::string()) && f.performance &&
                       !f.external;
    if (plays && !pcOutput_) {
        auto builtIn = PcMasterOutput::builtInOutputDevice(*devices_.backend);
        if (!builtIn || !devices_.pcMasterRing) return;
        std::string failure;
        if (auto created =
                PcMasterOutput::create(*devices_.backend, *builtIn, devices_.pcMasterRing, devices_.sampleRate)) {
            if (auto started = created.value()->start()) pcOutput_ = std::move(created.value());
            else failure = started.error().description();
        } else {
            failure = created.error().description();
        }
        if (!pcOutput_) {
            pcMasterMessage_ = ui("pcMaster.message.failed", {builtIn->name, failure});
            return;
        }
        engine_->send(EngineCommand::pcMasterOut(true));
        pcMasterMessage_.clear();
    } else if (!plays && pcOutput_) {
        if (engine_) engine_->send(EngineCommand::pcMasterOut(false));
        pcOutput_->stop();
        pcOutput_.reset();
    }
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
    d["panel"] = micPanelShown_;
    d["micDevice"] = micDeviceName_;
    d["micChannel"] = int64_t(micChannel_);
    d["micOn"] = micOn_;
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
