// The audio output: which device the engine plays on, with which buffer size and rate, and how the
// buses lie on its channels. A device that fails to open never costs a working output: the new
// one is opened before the old one stops, and on failure the previous (or the default, or the null)
// device plays on, with a notice and retries that back off.
#include <QThread>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "audio/engine/mix_engine.h"
#include "audio/output/device_rules.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "platform/defaults.h"
#include "platform/log.h"
#include "control/keyboard/keyboard_deck_panel.h"
#include "control/keyboard/keyboard_mixer_step.h"
#include "model/decks/deck_panel_requests.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

uint32_t chooseBufferFrames(const std::vector<int>& sizes, int64_t saved) {
    auto offered = [&](int64_t s) { return std::find(sizes.begin(), sizes.end(), s) != sizes.end(); };
    if (saved > 0 && offered(saved)) return uint32_t(saved);
    if (offered(256)) return 256;
    if (!sizes.empty() && sizes.front() > 0) return uint32_t(sizes.front());
    return 256;
}

std::string routingKey(const AudioDeviceInfo& device, AppModel::AppMode mode, bool monoSplit) {
    return audioKey(mode, device.name) + (monoSplit ? "|monoSplit" : "");
}

// How long the watchdog waits before trying a failed device again: 3 s, doubling up to a minute.
double retryDelay(int failures) { return std::min(60.0, 1.5 * std::pow(2.0, std::clamp(failures, 1, 6))); }

}  // namespace

OutputRouting AppModel::savedRouting(const Defaults& defaults, const AudioDeviceInfo& device, AppMode mode,
                                     bool monoSplit) {
    std::string value;
    if (auto dict = defaults.dictionaryValue("audioRouting"))
        if (const std::string* s = dictionaryEntry<std::string>(*dict, routingKey(device, mode, monoSplit))) value = *s;
    std::vector<int> numbers;
    std::stringstream in(value);
    std::string piece;
    while (std::getline(in, piece, ',')) {
        if (piece.empty()) continue;
        size_t i = piece[0] == '-' ? 1 : 0;
        if (i >= piece.size() || piece.size() > 9) continue;
        bool digits = true;
        for (size_t k = i; k < piece.size(); ++k) digits = digits && piece[k] >= '0' && piece[k] <= '9';
        if (digits) numbers.push_back(std::stoi(piece));
    }
    OutputRouting r;
    const auto ext = OutputRouting::externalDefaults(device.name, device.outputChannels);
    r.decks = ext.decks;
    r.sampler = ext.sampler;
    r.preview = ext.preview;
    r.monoSplit = monoSplit;
    const size_t n = numbers.size();
    if (n == 3 || n == 8 || n == 10) {
        r.master = numbers[0];
        r.headphones = numbers[1];
        r.booth = numbers[2];
        if (n >= 8) {
            r.external = numbers[3] == 1;
            r.decks = {numbers[4], numbers[5], numbers[6], numbers[7]};
        }
        if (n == 10) {
            r.sampler = numbers[8];
            r.preview = numbers[9];
        }
    } else if (monoSplit) {
        r.master = 0;
        r.headphones = device.outputChannels >= 2 ? 1 : -1;
        r.booth = -1;
    } else {
        r.master = 0;
        r.headphones = device.outputChannels >= 4 ? 2 : -1;
        r.booth = -1;
    }
    return following(r, device);
}

OutputRouting AppModel::following(OutputRouting r, const AudioDeviceInfo& device) {
    const auto ext = OutputRouting::externalDefaults(device.name, device.outputChannels);
    switch (DeviceRules::mixerMode(device.name)) {
    case DeviceRules::MixerMode::fixedInternal: r.external = false; break;
    case DeviceRules::MixerMode::fixedExternal:
        r.external = true;
        r.monoSplit = false;
        if (std::none_of(r.decks.begin(), r.decks.end(), [](int c) { return c >= 0; })) {
            r.decks = ext.decks;
            r.sampler = ext.sampler;
            r.preview = ext.preview;
        }
        break;
    case DeviceRules::MixerMode::selectable: break;
    }
    return r.fitted(device.outputChannels);
}

void AppModel::saveRouting(Defaults& defaults, const OutputRouting& r, const AudioDeviceInfo& device, AppMode mode) {
    DefaultsDictionary dict = defaults.dictionaryValue("audioRouting").value_or(DefaultsDictionary{});
    for (auto it = dict.begin(); it != dict.end();)
        it = std::holds_alternative<std::string>(it->second.v) ? std::next(it) : dict.erase(it);
    std::string value = std::to_string(r.master) + "," + std::to_string(r.headphones) + "," + std::to_string(r.booth) +
                        "," + (r.external ? "1" : "0");
    for (size_t i = 0; i < 4; ++i) value += "," + std::to_string(i < r.decks.size() ? r.decks[i] : -1);
    value += "," + std::to_string(r.sampler) + "," + std::to_string(r.preview);
    dict[routingKey(device, mode, r.monoSplit)] = value;
    defaults.set("audioRouting", dict);
}

bool AppModel::startAudio(const AudioDeviceInfo& device) { return outputOn(device, true); }

bool AppModel::outputOn(const AudioDeviceInfo& wanted, bool fallBack) {
    AudioDeviceInfo device = wanted;
    const double savedRate = defaults_.doubleForKey("audioSampleRate");
    if (savedRate > 0) {
        const auto rates = DeviceOutput::availableSampleRates(*backend_, device.id);
        if (std::find(rates.begin(), rates.end(), savedRate) != rates.end())
            DeviceOutput::setSampleRate(*backend_, savedRate, device.id);
    }
    const uint32_t frames =
        chooseBufferFrames(DeviceOutput::availableBufferSizes(*backend_, device.id), defaults_.integerForKey("audioBufferFrames"));
    const OutputRouting routing = savedRouting(defaults_, device, routingMode_, false);

    // The same device cannot be open twice: the old output goes first and is rebuilt on failure.
    std::optional<AudioDeviceInfo> previous;
    uint32_t previousFrames = outputFrames_;
    if (output_) previous = output_->device();
    const bool sameDevice = previous && previous->id == device.id;
    if (sameDevice) {
        output_->stop();
        output_.reset();
    }

    std::optional<DeviceOutputError> error;
    std::unique_ptr<DeviceOutput> fresh;
    bool oldStopped = false, nullStopped = false;
    if (auto created = DeviceOutput::create(*backend_, device, engine_->mixEngine(), frames, null_)) {
        fresh = std::move(created.value());
        fresh->setRouting(routing);
        // Opened: only now does the running output (real or null) stop; one render thread at a time.
        if (output_) {
            output_->stop();
            oldStopped = true;
        }
        if (nullOutput_) {
            nullOutput_->stop();
            nullStopped = true;
        }
        if (auto started = fresh->start(); !started) {
            error = started.error();
            fresh.reset();
        }
    } else {
        error = created.error();
    }

    if (fresh) {
        output_ = std::move(fresh);
        nullOutput_.reset();
        outputDeviceID_ = device.id;
        outputFrames_ = frames;
        currentOutput_ = device;
        outputRouting_ = routing;
        audioDevices_ = DeviceOutput::outputDevices(*backend_);
        audioRunning_ = true;
        audioStatus_ = ui("status.audio", {device.name, int64_t(device.outputChannels)});
        if (outputRetry_ && outputRetry_->device == device.name) outputRetry_.reset();
        monoSplitStatus_ = 2;
        refreshMonoSplit();
        missing_.outputChanged(currentOutput_);
        emit changed();
        return true;
    }

    log::error("audio", "output device " + device.name + " not used: " + error->description());
    if (!fallBack) {
        if (nullStopped && nullOutput_) nullOutput_->start();
        return false;
    }
    // The chosen device is tried again later, less often after each failure.
    OutputRetry retry = outputRetry_ && outputRetry_->device == device.name ? *outputRetry_ : OutputRetry{device.name};
    retry.failures += 1;
    retry.nextAttempt = clock_->now() + retryDelay(retry.failures);
    outputRetry_ = retry;

    // The sound goes on where it can: the previous output, else the default device, else the null device.
    bool restored = false;
    if (output_ && !oldStopped) {
        restored = true;
    } else if (output_) {
        restored = bool(output_->start());
        if (!restored) output_.reset();
    } else if (sameDevice && previous) {
        if (auto again = DeviceOutput::create(*backend_, *previous, engine_->mixEngine(), previousFrames, null_)) {
            again.value()->setRouting(outputRouting_);
            if (again.value()->start()) {
                output_ = std::move(again.value());
                restored = true;
            }
        }
    }
    if (!restored) {
        auto def = DeviceOutput::defaultOutputDevice(*backend_);
        if (def && def->id != device.id) restored = outputOn(*def, false);
    }
    if (restored) {
        audioRunning_ = true;
        currentOutput_ = output_->device();
        outputDeviceID_ = output_->device().id;
        audioStatus_ = ui("status.audio", {currentOutput_->name, int64_t(currentOutput_->outputChannels)});
        setNotice(ui("notice.audio.fallback", {device.name, currentOutput_->name}));
        missing_.outputChanged(currentOutput_);
    } else {
        audioRunning_ = false;
        outputDeviceID_.reset();
        if (nullStopped && nullOutput_) nullOutput_->start();
        else runOnNullDevice();
        audioStatus_ = ui("status.audio.failed", {error->description()});
        setNotice(audioStatus_);
    }
    emit changed();
    return false;
}

void AppModel::runOnNullDevice() {
    if (nullOutput_ || output_) return;
    // No device plays: the null device keeps rendering so commands drain and objects retire.
    if (auto info = DeviceOutput::defaultOutputDevice(*null_)) {
        if (auto created = DeviceOutput::create(*null_, *info, engine_->mixEngine(), 256, nullptr)) {
            created.value()->setRouting(OutputRouting::standard(info->outputChannels));
            if (created.value()->start()) nullOutput_ = std::move(created.value());
        }
    }
}

void AppModel::selectOutput(const AudioDeviceInfo& picked) {
    // A copy: the caller's entry may live in the device list that starting the output renews.
    const AudioDeviceInfo device = picked;
    outputRetry_.reset();
    // Only a device that plays becomes the saved choice: after a failure the last working one
    // stays saved (the fallback's notice says what plays).
    if (!startAudio(device)) return;
    defaults_.set("audioOutput", device.name);
    setNotice(std::nullopt);
}

void AppModel::setBufferSize(int frames) {
    defaults_.set("audioBufferFrames", frames);
    if (currentOutput_) startAudio(*currentOutput_);
}

void AppModel::setSampleRate(double rate) {
    defaults_.set("audioSampleRate", rate);
    if (currentOutput_) startAudio(*currentOutput_);
}

void AppModel::setRouting(const OutputRouting& routing) {
    if (!currentOutput_) return;
    const OutputRouting r = following(routing, *currentOutput_);
    saveRouting(defaults_, r, *currentOutput_, routingMode_);
    if (output_) output_->setRouting(r);
    const bool wasExternal = outputRouting_.external;
    outputRouting_ = r;
    // The controller mixes differently for an outside mixer.
    if (r.external != wasExternal && router_) router_->setMixerInternalMode(!r.external);
    refreshMonoSplit();
    missing_.applyPcMasterOut();
    emit changed();
}

int AppModel::outputBufferFrames() const {
    return currentOutput_ ? DeviceOutput::currentBufferSize(*backend_, currentOutput_->id) : 0;
}

std::vector<double> AppModel::outputSampleRates() const {
    return currentOutput_ ? DeviceOutput::availableSampleRates(*backend_, currentOutput_->id) : std::vector<double>{};
}

std::vector<int> AppModel::outputBufferSizes() const {
    return currentOutput_ ? DeviceOutput::availableBufferSizes(*backend_, currentOutput_->id) : std::vector<int>{};
}

double AppModel::outputSampleRate() const {
    return currentOutput_ ? DeviceOutput::currentRate(*backend_, currentOutput_->id) : 0;
}

void AppModel::setTempo(int deck, double position) {
    if (!validDeck(deck) || !std::isfinite(position)) return;
    position = std::clamp(position, -1.0, 1.0);
    tempo_[size_t(deck - 1)] = position;
    engine_->send(EngineCommand::deckFloat(CommandKind::tempo, deck, float(position)));
    emit changed();
}

void AppModel::setMixer(const std::string& name, int deck, float value) {
    if (!validDeck(deck) || !std::isfinite(value)) return;
    changeDeck(deck, [&](DeckDisplay& d) { d.mixer[name] = value; });
    if (name == "Gain") engine_->send(EngineCommand::deckFloat(CommandKind::gain, deck, value));
    else if (name == "EQLow") engine_->send(EngineCommand::eq(deck, 0, value));
    else if (name == "EQMid") engine_->send(EngineCommand::eq(deck, 1, value));
    else if (name == "EQHigh") engine_->send(EngineCommand::eq(deck, 2, value));
    else if (name == "ChannelFader") engine_->send(EngineCommand::deckFloat(CommandKind::fader, deck, value));
    else if (name == "CFXParameterCH") engine_->send(EngineCommand::deckFloat(CommandKind::colorFX, deck, value));
}

bool AppModel::keyboardMixerStep(const std::string& function, std::optional<int> channel) {
    const auto step = KeyboardMixerStep::step(function, channel);
    if (!step) return false;
    // A mixer key shows the mixer, even when the step then changes nothing.
    if (!vovi7_.mixerShown()) vovi7_.setMixerShown(true);
    using Kind = KeyboardMixerStep::Slider::Kind;
    if (step->slider.kind == Kind::crossfader) {
        const double v = crossfader_;
        const double w = KeyboardMixerStep::apply(step->fraction, v, step->slider);
        if (w != v) setCrossfader(w);
        return true;
    }
    const int c = step->slider.channel;
    const bool fader = step->slider.kind == Kind::fader;
    const std::string name = fader ? "ChannelFader" : "Gain";
    const auto& mixer = decks()[size_t(c - 1)].mixer;
    const auto it = mixer.find(name);
    const double v = it != mixer.end() ? double(it->second) : (fader ? 1.0 : 0.5);
    const double w = KeyboardMixerStep::apply(step->fraction, v, step->slider);
    if (w != v) setMixer(name, c, float(w));
    return true;
}

bool AppModel::keyboardSequenceMode(const std::string& function) {
    // The two modes are never on together.
    if (function == "SequenceMuteMode") {
        wave4_->setMuteMode(!wave4_->muteMode());
        wave4_->setEraseMode(false);
        return true;
    }
    if (function == "SequenceEraseMode") {
        wave4_->setEraseMode(!wave4_->eraseMode());
        wave4_->setMuteMode(false);
        return true;
    }
    return false;
}

bool AppModel::keyboardDeckPanel21AI(const std::string& function, std::optional<int> deck, bool down) {
    if (!KeyboardDeckPanel21AI::appFunctions().count(function)) return false;
    if (!down || !deck) return true;
    const int d = *deck;
    if (d < 1 || d > int(gridEdit_.decks().size())) return true;
    if (function == "EnterBpm") {
        if (gridEdit_.decks()[size_t(d - 1)].shown) DeckPanelRequests21AI::shared().requestBpmField(d);
        return true;
    }
    const auto outcome = KeyboardDeckPanel21AI::outcome(function, deck, down);
    if (!outcome) return true;
    if (outcome->gridShown != gridEdit_.decks()[size_t(d - 1)].shown) gridEdit_.setShown(d - 1, outcome->gridShown);
    if (outcome->memoryPage.value_or(false)) DeckPanelRequests21AI::shared().requestMemoryPage(d);
    return true;
}

void AppModel::setCrossfader(double position) {
    crossfader_ = position;
    engine_->send(EngineCommand::crossfader(float(position)));
}

}  // namespace sorvane
