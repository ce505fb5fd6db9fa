// ALSA output: cards and their PCM playback devices, and a stream with its own callback thread.
#include <alsa/asoundlib.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

#include "platform/audio_backend.h"
#include "platform/log.h"
#include "platform/realtime.h"

namespace sorvane {

namespace {

// Quiet alsa-lib's own error printing (it writes to stderr for every probe that fails).
void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct PcmProbe {
    int channels = 0;
    std::pair<double, double> rates{0, 0};
    std::optional<std::pair<int, int>> periods;
    bool ratesOk = false;
};

std::optional<PcmProbe> probe(const std::string& key) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, key.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return std::nullopt;
    PcmProbe out;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_malloc(&hw);
    if (hw && snd_pcm_hw_params_any(pcm, hw) >= 0) {
        unsigned int maxCh = 0;
        if (snd_pcm_hw_params_get_channels_max(hw, &maxCh) >= 0) out.channels = int(std::min(maxCh, 64u));
        unsigned int rmin = 0, rmax = 0;
        int dir = 0;
        if (snd_pcm_hw_params_get_rate_min(hw, &rmin, &dir) >= 0 && snd_pcm_hw_params_get_rate_max(hw, &rmax, &dir) >= 0) {
            out.rates = {double(rmin), double(rmax)};
            out.ratesOk = true;
        }
        snd_pcm_uframes_t pmin = 0, pmax = 0;
        if (snd_pcm_hw_params_get_period_size_min(hw, &pmin, &dir) >= 0 &&
            snd_pcm_hw_params_get_period_size_max(hw, &pmax, &dir) >= 0)
            out.periods = std::pair{int(std::min<snd_pcm_uframes_t>(pmin, 1 << 20)),
                                    int(std::min<snd_pcm_uframes_t>(pmax, 1 << 20))};
    }
    if (hw) snd_pcm_hw_params_free(hw);
    snd_pcm_close(pcm);
    return out;
}

class AlsaStream : public AudioOutputStream {
public:
    AlsaStream(snd_pcm_t* pcm, AudioStreamConfig config, int period)
        : pcm_(pcm), config_(std::move(config)), period_(period) {
        const int ch = std::max(config_.channels, 1);
        planar_.assign(size_t(ch) * size_t(period_), 0.0f);
        interleaved_.assign(size_t(ch) * size_t(period_), 0.0f);
        buffers_.resize(size_t(ch));
        for (int c = 0; c < ch; ++c) {
            buffers_[size_t(c)].data = planar_.data() + size_t(c) * size_t(period_);
            buffers_[size_t(c)].byteSize = uint32_t(period_) * 4;
        }
    }
    ~AlsaStream() override {
        stop();
        snd_pcm_close(pcm_);
    }

    Status<AudioBackendError> start() override {
        if (running_.load()) return Ok{};
        const int err = snd_pcm_prepare(pcm_);
        if (err < 0) return fail(AudioBackendError{"AudioOutputUnitStart", err});
        quit_.store(false);
        running_.store(true);
        try {
            thread_ = std::thread([this] { loop(); });
        } catch (...) {
            running_.store(false);
            return fail(AudioBackendError{"AudioOutputUnitStart", -EAGAIN});
        }
        return Ok{};
    }

    void stop() override {
        quit_.store(true);
        if (thread_.joinable()) {
            thread_.join();
            snd_pcm_drop(pcm_);  // what is queued is not played after a stop
        }
        running_.store(false);
    }

    bool running() const override { return running_.load(); }

private:
    void loop() {
        sched_param param{};
        param.sched_priority = std::max(1, sched_get_priority_max(SCHED_FIFO) / 2);
        (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);  // allowed or not
        const int ch = int(buffers_.size());
        while (!quit_.load()) {
            {
                realtime::RenderScope scope;
                config_.callback(config_.context, buffers_.data(), ch, period_);
                for (int i = 0; i < period_; ++i)
                    for (int c = 0; c < ch; ++c)
                        interleaved_[size_t(i) * size_t(ch) + size_t(c)] = planar_[size_t(c) * size_t(period_) + size_t(i)];
            }
            snd_pcm_sframes_t left = period_;
            const float* p = interleaved_.data();
            while (left > 0 && !quit_.load()) {
                const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, p, snd_pcm_uframes_t(left));
                if (n == -EAGAIN) {
                    snd_pcm_wait(pcm_, 100);
                    continue;
                }
                if (n == -EPIPE || n == -ESTRPIPE) {  // underrun or suspend: recover and go on
                    if (snd_pcm_recover(pcm_, int(n), 1) < 0) {
                        vanished();
                        return;
                    }
                    continue;
                }
                if (n < 0) {  // the device is gone
                    vanished();
                    return;
                }
                left -= n;
                p += size_t(n) * size_t(ch);
            }
        }
    }

    void vanished() {
        running_.store(false);
        log::notice("audio", "output device stopped: it is no longer available");
        if (config_.onVanished) config_.onVanished();
    }

    snd_pcm_t* pcm_;
    AudioStreamConfig config_;
    int period_;
    std::vector<float> planar_, interleaved_;
    std::vector<AudioBufferRef> buffers_;
    std::atomic<bool> running_{false};
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

class AlsaBackend : public AudioBackend {
public:
    AlsaBackend() { snd_lib_error_set_handler(silentAlsaError); }

    std::vector<AudioDeviceDescription> outputDevices() override {
        std::vector<AudioDeviceDescription> out;
        int card = -1;
        while (snd_card_next(&card) >= 0 && card >= 0) {
            snd_ctl_t* ctl = nullptr;
            const std::string hw = "hw:" + std::to_string(card);
            if (snd_ctl_open(&ctl, hw.c_str(), 0) < 0) continue;
            snd_ctl_card_info_t* info = nullptr;
            snd_ctl_card_info_malloc(&info);
            if (!info || snd_ctl_card_info(ctl, info) < 0) {
                if (info) snd_ctl_card_info_free(info);
                snd_ctl_close(ctl);
                continue;
            }
            const std::string cardId = snd_ctl_card_info_get_id(info);
            const std::string cardName = snd_ctl_card_info_get_name(info);
            const std::string driver = snd_ctl_card_info_get_driver(info);
            const std::string longName = snd_ctl_card_info_get_longname(info);
            AudioDeviceKind kind = AudioDeviceKind::other;
            if (driver.find("USB") != std::string::npos || longName.find("USB") != std::string::npos)
                kind = AudioDeviceKind::usb;
            else if (driver.find("HDA") != std::string::npos || longName.find("HDA") != std::string::npos ||
                     driver.find("SOF") != std::string::npos)
                kind = AudioDeviceKind::builtIn;
            int dev = -1;
            while (snd_ctl_pcm_next_device(ctl, &dev) >= 0 && dev >= 0) {
                snd_pcm_info_t* pinfo = nullptr;
                snd_pcm_info_malloc(&pinfo);
                if (!pinfo) break;
                snd_pcm_info_set_device(pinfo, unsigned(dev));
                snd_pcm_info_set_subdevice(pinfo, 0);
                snd_pcm_info_set_stream(pinfo, SND_PCM_STREAM_PLAYBACK);
                const bool playback = snd_ctl_pcm_info(ctl, pinfo) >= 0;
                const std::string pcmName = playback ? snd_pcm_info_get_name(pinfo) : "";
                snd_pcm_info_free(pinfo);
                if (!playback) continue;
                AudioDeviceDescription d;
                d.key = "hw:CARD=" + cardId + ",DEV=" + std::to_string(dev);
                d.id = audioDeviceId(d.key);
                d.name = pcmName.empty() ? cardName : cardName + ": " + pcmName;
                d.kind = kind;
                std::optional<PcmProbe> probed = probe(d.key);
                {
                    // A device we play on ourselves is busy to the probe: keep what was read
                    // before, so a poll sees the same device.
                    std::lock_guard<std::mutex> g(lock_);
                    if (probed) probes_[d.key] = *probed;
                    else if (auto it = probes_.find(d.key); it != probes_.end()) probed = it->second;
                }
                if (auto& p = probed) {
                    d.outputChannels = p->channels;
                    d.rateRangesReadable = p->ratesOk;
                    if (p->ratesOk) d.rateRanges = {p->rates};
                    d.periodRange = p->periods;
                    d.nominalRate = rateOf(d.id);
                    if (d.nominalRate <= 0 && p->ratesOk) {
                        // ALSA has no nominal rate of its own: prefer 48 kHz, then 44.1 kHz.
                        for (double r : {48000.0, 44100.0})
                            if (p->rates.first <= r && r <= p->rates.second) {
                                d.nominalRate = r;
                                break;
                            }
                    }
                } else {
                    // Busy (another program plays on it): still listed so that a saved choice
                    // finds it; its properties read as unknown.
                    d.outputChannels = 2;
                    d.rateRangesReadable = false;
                }
                if (d.outputChannels > 0) out.push_back(std::move(d));
            }
            snd_ctl_card_info_free(info);
            snd_ctl_close(ctl);
        }
        return out;
    }

    std::optional<uint32_t> defaultOutputDevice() override {
        auto list = outputDevices();
        if (list.empty()) return std::nullopt;
        return list.front().id;
    }

    bool setNominalRate(uint32_t id, double rate) override {
        if (!(rate > 0)) return false;
        std::lock_guard<std::mutex> g(lock_);
        for (auto& [k, v] : rates_)
            if (k == id) {
                v = rate;
                return true;
            }
        rates_.push_back({id, rate});
        return true;
    }

    double currentRate(uint32_t id) override { return rateOf(id); }
    int currentBufferSize(uint32_t) override { return 0; }

    Result<std::unique_ptr<AudioOutputStream>, AudioBackendError> openOutput(const AudioStreamConfig& c) override {
        std::string key;
        for (auto& d : outputDevices())
            if (d.id == c.deviceId) key = d.key;
        if (key.empty()) return fail(AudioBackendError{"set CurrentDevice", -ENODEV});
        // plughw converts our float frames to what the card takes.
        const std::string plug = "plug" + key;
        snd_pcm_t* pcm = nullptr;
        int err = snd_pcm_open(&pcm, plug.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
        if (err < 0) return fail(AudioBackendError{"set CurrentDevice", err});
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_malloc(&hw);
        auto bail = [&](const char* step, int e) {
            if (hw) snd_pcm_hw_params_free(hw);
            snd_pcm_close(pcm);
            return fail(AudioBackendError{step, e});
        };
        if (!hw) return bail("set StreamFormat", -ENOMEM);
        if ((err = snd_pcm_hw_params_any(pcm, hw)) < 0) return bail("set StreamFormat", err);
        if ((err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
            return bail("set StreamFormat", err);
        if ((err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_FLOAT_LE)) < 0)
            return bail("set StreamFormat", err);
        if ((err = snd_pcm_hw_params_set_channels(pcm, hw, unsigned(std::max(c.channels, 1)))) < 0)
            return bail("set StreamFormat", err);
        unsigned int rate = unsigned(std::lround(c.sampleRate));
        if ((err = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0)) < 0) return bail("set StreamFormat", err);
        snd_pcm_uframes_t period = c.periodFrames;
        int dir = 0;
        (void)snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir);  // the status is ignored
        snd_pcm_uframes_t bufferSize = period * 3;
        (void)snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &bufferSize);
        if ((err = snd_pcm_hw_params(pcm, hw)) < 0) return bail("AudioUnitInitialize", err);
        snd_pcm_hw_params_get_period_size(hw, &period, &dir);
        snd_pcm_hw_params_free(hw);
        hw = nullptr;
        const int periodFrames = int(std::clamp<snd_pcm_uframes_t>(period, 16, 8192));
        std::unique_ptr<AudioOutputStream> s = std::make_unique<AlsaStream>(pcm, c, periodFrames);
        return s;
    }

private:
    double rateOf(uint32_t id) {
        std::lock_guard<std::mutex> g(lock_);
        for (auto& [k, v] : rates_)
            if (k == id) return v;
        return 0;
    }
    std::mutex lock_;
    std::vector<std::pair<uint32_t, double>> rates_;
    std::map<std::string, PcmProbe> probes_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeAlsaBackend() { return std::make_unique<AlsaBackend>(); }

}  // namespace sorvane
