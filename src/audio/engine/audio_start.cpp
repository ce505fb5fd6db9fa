#include "audio/engine/audio_start.h"

#include <algorithm>

#include "audio/engine/mix_engine.h"
#include "platform/defaults.h"
#include "platform/log.h"

namespace sorvane {

AudioStartSettings AudioStartSettings::read(const Defaults& defaults) {
    AudioStartSettings s;
    if (auto name = defaults.stringValue("audioOutput"); name && !name->empty()) s.output = name;
    s.sampleRate = defaults.doubleForKey("audioSampleRate");
    const int64_t frames = defaults.integerForKey("audioBufferFrames");
    s.bufferFrames = frames > 0 && frames <= 8192 ? int(frames) : 0;
    return s;
}

AudioStartPlan planAudioStart(AudioBackend& backend, const AudioStartSettings& settings) {
    AudioStartPlan plan;
    plan.device = DeviceOutput::pick(backend, settings.output);
    if (!plan.device) return plan;
    const uint32_t id = plan.device->id;
    if (settings.sampleRate > 0) {
        const auto rates = DeviceOutput::availableSampleRates(backend, id);
        if (std::find(rates.begin(), rates.end(), settings.sampleRate) != rates.end() &&
            DeviceOutput::setSampleRate(backend, settings.sampleRate, id))
            plan.device->sampleRate = settings.sampleRate;
    }
    if (!(plan.device->sampleRate > 0)) plan.device->sampleRate = DeviceOutput::currentRate(backend, id);
    plan.engineRate = plan.device->sampleRate > 0 ? plan.device->sampleRate : 44100;
    const auto sizes = DeviceOutput::availableBufferSizes(backend, id);
    auto offered = [&](int s) { return std::find(sizes.begin(), sizes.end(), s) != sizes.end(); };
    if (settings.bufferFrames > 0 && offered(settings.bufferFrames)) plan.bufferFrames = uint32_t(settings.bufferFrames);
    else if (offered(256)) plan.bufferFrames = 256;
    else if (!sizes.empty()) plan.bufferFrames = uint32_t(sizes.front());
    else plan.bufferFrames = 256;
    return plan;
}

StartedAudio startAudio(AudioBackend& backend, NullAudioBackend& null, const AudioStartPlan& plan,
                        std::shared_ptr<MixEngine> engine, const std::optional<OutputRouting>& routing) {
    StartedAudio started;
    if (plan.device) {
        auto output = DeviceOutput::create(backend, *plan.device, engine, plan.bufferFrames, &null);
        if (output) {
            auto& out = output.value();
            out->setRouting(routing.value_or(OutputRouting::standard(plan.device->outputChannels)));
            if (auto ok = out->start(); ok) {
                started.output = std::move(out);
                return started;
            } else {
                started.deviceError = ok.error();
            }
        } else {
            started.deviceError = output.error();
        }
        log::error("audio", "output device " + plan.device->name + " not used: " + started.deviceError->description());
    }
    auto info = DeviceOutput::defaultOutputDevice(null);
    if (info) {
        auto output = DeviceOutput::create(null, *info, engine, plan.bufferFrames, nullptr);
        if (output && output.value()->start()) {
            output.value()->setRouting(OutputRouting::standard(info->outputChannels));
            started.output = std::move(output.value());
        }
    }
    started.onNullDevice = true;
    return started;
}

}  // namespace sorvane
