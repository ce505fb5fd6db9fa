// ALSA: cards and their PCM playback and capture devices, each stream with its own callback thread.
#include <alsa/asoundlib.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include "platform/audio_backend.h"
#include "platform/audio_backend_alsa.h"
#include "platform/log.h"
#include "platform/realtime.h"

namespace sorvane {

namespace {

// Quiet alsa-lib's own error printing (it writes to stderr for every probe that fails).
void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct PcmProbe {
    int channels = 0;
    std::pair<double, double> rates{0, 0};
    // The offered rates, each as a range of one rate: the candidates the card accepts.
    std::vector<std::pair<double, double>> rateList;
    std::optional<std::pair<int, int>> periods;
    bool ratesOk = false;
};

std::optional<PcmProbe> probe(const std::string& key, snd_pcm_stream_t direction = SND_PCM_STREAM_PLAYBACK) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, key.c_str(), direction, SND_PCM_NONBLOCK) < 0) return std::nullopt;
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
            // A card between its lowest and highest rate need not take every rate: each
            // candidate is asked.
            for (unsigned r : {44100u, 48000u, 88200u, 96000u, 176400u, 192000u})
                if (snd_pcm_hw_params_test_rate(pcm, hw, r, 0) == 0) out.rateList.push_back({double(r), double(r)});
        }
        snd_pcm_uframes_t pmin = 0, pmax = 0;
        if (snd_pcm_hw_params_get_period_size_min(hw, &pmin, &dir) >= 0 &&
            snd_pcm_hw_params_get_period_size_max(hw, &pmax, &dir) >= 0) {
            out.periods = std::pair{int(std::min<snd_pcm_uframes_t>(pmin, 1 << 20)),
                                    int(std::min<snd_pcm_uframes_t>(pmax, 1 << 20))};
            // The sizes offered are the candidates the card takes, from the smallest to the largest.
            std::optional<std::pair<int, int>> taken;
            for (int size : {64, 128, 256, 512, 1024, 2048})
                if (snd_pcm_hw_params_test_period_size(pcm, hw, snd_pcm_uframes_t(size), 0) == 0)
                    taken = taken ? std::pair{taken->first, size} : std::pair{size, size};
            if (taken) out.periods = taken;
        }
    }
    if (hw) snd_pcm_hw_params_free(hw);
    snd_pcm_close(pcm);
    return out;
}

// One PCM stream's callback thread: start, stop and the end of a device that vanished, the same
// for playback and capture.
class PcmThread {
public:
    explicit PcmThread(snd_pcm_t* pcm) : pcm_(pcm) {}
    ~PcmThread() {
        stop();
        snd_pcm_close(pcm_);
    }

    // `prepare` readies the PCM (capture also starts it); `loop` runs on the new thread.
    Status<AudioBackendError> start(int (*prepare)(snd_pcm_t*), std::function<void()> loop) {
        if (running_.load()) return Ok{};
        // A thread that ended by itself (the device vanished) is joined before another starts:
        // assigning over a joinable thread would end the program.
        if (thread_.joinable()) {
            if (thread_.get_id() == std::this_thread::get_id())
                return fail(AudioBackendError{"AudioOutputUnitStart", -EDEADLK});
            thread_.join();
        }
        const int err = prepare(pcm_);
        if (err < 0) return fail(AudioBackendError{"AudioOutputUnitStart", err});
        quit_.store(false);
        running_.store(true);
        try {
            thread_ = std::thread([loop = std::move(loop)] {
                sched_param param{};
                param.sched_priority = std::max(1, sched_get_priority_max(SCHED_FIFO) / 2);
                (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);  // allowed or not
                loop();
            });
        } catch (...) {
            running_.store(false);
            return fail(AudioBackendError{"AudioOutputUnitStart", -EAGAIN});
        }
        return Ok{};
    }

    void stop() {
        quit_.store(true);
        // Called from the callback thread itself (a vanish handler that stops the stream), the
        // thread cannot join itself: it ends on its own and the next start or stop joins it.
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
            thread_.join();
            snd_pcm_drop(pcm_);  // what is queued is not played after a stop
        }
        running_.store(false);
    }

    // The thread ends right after this; it stays joinable until the next start or stop. The
    // stream counts as running until the handler has returned, so a start made meanwhile (under
    // a lock the handler may want) does not wait for this thread.
    void vanished(const char* what, const std::function<void()>& handler) {
        log::notice("audio", std::string(what) + " device stopped: it is no longer available");
        if (handler) handler();
        running_.store(false);
    }

    snd_pcm_t* pcm() const { return pcm_; }
    bool running() const { return running_.load(); }
    bool quitting() const { return quit_.load(); }

private:
    snd_pcm_t* pcm_;
    std::atomic<bool> running_{false};
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

int preparePlayback(snd_pcm_t* pcm) { return snd_pcm_prepare(pcm); }
int prepareCapture(snd_pcm_t* pcm) {
    const int err = snd_pcm_prepare(pcm);
    return err < 0 ? err : snd_pcm_start(pcm);
}

class AlsaStream : public AudioOutputStream {
public:
    AlsaStream(snd_pcm_t* pcm, AudioStreamConfig config, int period)
        : config_(std::move(config)), period_(period), pcm_(pcm) {
        const int ch = std::max(config_.channels, 1);
        planar_.assign(size_t(ch) * size_t(period_), 0.0f);
        interleaved_.assign(size_t(ch) * size_t(period_), 0.0f);
        buffers_.resize(size_t(ch));
        for (int c = 0; c < ch; ++c) {
            buffers_[size_t(c)].data = planar_.data() + size_t(c) * size_t(period_);
            buffers_[size_t(c)].byteSize = uint32_t(period_) * 4;
        }
    }

    Status<AudioBackendError> start() override { return pcm_.start(preparePlayback, [this] { loop(); }); }
    void stop() override { pcm_.stop(); }
    bool running() const override { return pcm_.running(); }

private:
    void loop() {
        snd_pcm_t* pcm = pcm_.pcm();
        const int ch = int(buffers_.size());
        while (!pcm_.quitting()) {
            {
                realtime::RenderScope scope;
                config_.callback(config_.context, buffers_.data(), ch, period_);
                for (int i = 0; i < period_; ++i)
                    for (int c = 0; c < ch; ++c)
                        interleaved_[size_t(i) * size_t(ch) + size_t(c)] = planar_[size_t(c) * size_t(period_) + size_t(i)];
            }
            snd_pcm_sframes_t left = period_;
            const float* p = interleaved_.data();
            while (left > 0 && !pcm_.quitting()) {
                const snd_pcm_sframes_t n = snd_pcm_writei(pcm, p, snd_pcm_uframes_t(left));
                if (n == -EAGAIN) {
                    snd_pcm_wait(pcm, 100);
                    continue;
                }
                if (n == -EPIPE || n == -ESTRPIPE) {  // underrun or suspend: recover and go on
                    if (snd_pcm_recover(pcm, int(n), 1) < 0) {
                        pcm_.vanished("output", config_.onVanished);
                        return;
                    }
                    continue;
                }
                if (n < 0) {  // the device is gone
                    pcm_.vanished("output", config_.onVanished);
                    return;
                }
                left -= n;
                p += size_t(n) * size_t(ch);
            }
        }
    }

    AudioStreamConfig config_;
    int period_;
    std::vector<float> planar_, interleaved_;
    std::vector<AudioBufferRef> buffers_;
    PcmThread pcm_;  // last: its thread stops before the buffers go
};

// Capture: reads interleaved periods of the device's channels and hands the mapped ones on,
// one buffer per mapped channel.
class AlsaCaptureStream : public AudioInputStream {
public:
    AlsaCaptureStream(snd_pcm_t* pcm, AudioInputConfig config, int deviceChannels, int period, double rate)
        : config_(std::move(config)), deviceChannels_(deviceChannels), period_(period), rate_(rate), pcm_(pcm) {
        map_ = config_.channelMap.empty() ? std::vector<int>{0} : config_.channelMap;
        interleaved_.assign(size_t(deviceChannels_) * size_t(period_), 0.0f);
        planar_.assign(map_.size() * size_t(period_), 0.0f);
        pointers_.resize(map_.size());
        for (size_t j = 0; j < map_.size(); ++j) pointers_[j] = planar_.data() + j * size_t(period_);
    }
    Status<AudioBackendError> start() override { return pcm_.start(prepareCapture, [this] { loop(); }); }
    void stop() override { pcm_.stop(); }
    bool running() const override { return pcm_.running(); }
    double sampleRate() const override { return rate_; }

private:
    void loop() {
        snd_pcm_t* pcm = pcm_.pcm();
        while (!pcm_.quitting()) {
            const snd_pcm_sframes_t n = snd_pcm_readi(pcm, interleaved_.data(), snd_pcm_uframes_t(period_));
            if (n == -EAGAIN) {
                snd_pcm_wait(pcm, 100);
                continue;
            }
            if (n == -EPIPE || n == -ESTRPIPE) {  // overrun or suspend: recover and go on
                if (snd_pcm_recover(pcm, int(n), 1) < 0 || snd_pcm_start(pcm) < 0) {
                    pcm_.vanished("input", config_.onVanished);
                    return;
                }
                continue;
            }
            if (n < 0) {
                pcm_.vanished("input", config_.onVanished);
                return;
            }
            const int frames = int(std::min<snd_pcm_sframes_t>(n, period_));
            realtime::RenderScope scope;
            for (size_t j = 0; j < map_.size(); ++j)
                for (int i = 0; i < frames; ++i)
                    planar_[j * size_t(period_) + size_t(i)] =
                        interleaved_[size_t(i) * size_t(deviceChannels_) + size_t(map_[j])];
            config_.callback(config_.context, pointers_.data(), int(pointers_.size()), frames);
        }
    }

    AudioInputConfig config_;
    int deviceChannels_;
    int period_;
    double rate_;
    std::vector<int> map_;
    std::vector<float> interleaved_, planar_;
    std::vector<const float*> pointers_;
    PcmThread pcm_;  // last: its thread stops before the buffers go
};

class AlsaBackend : public AudioBackend {
public:
    AlsaBackend() { snd_lib_error_set_handler(silentAlsaError); }

    std::vector<AudioDeviceDescription> outputDevices() override { return list(SND_PCM_STREAM_PLAYBACK); }
    std::vector<AudioDeviceDescription> inputDevices() override { return list(SND_PCM_STREAM_CAPTURE); }

    std::vector<AudioDeviceDescription> list(snd_pcm_stream_t direction) {
        const bool capture = direction == SND_PCM_STREAM_CAPTURE;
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
                snd_pcm_info_set_stream(pinfo, direction);
                const bool present = snd_ctl_pcm_info(ctl, pinfo) >= 0;
                const std::string pcmName = present ? snd_pcm_info_get_name(pinfo) : "";
                snd_pcm_info_free(pinfo);
                if (!present) continue;
                AudioDeviceDescription d;
                d.key = "hw:CARD=" + cardId + ",DEV=" + std::to_string(dev);
                // A capture PCM and a playback PCM of the same number are different devices.
                d.id = audioDeviceId(capture ? d.key + ",CAPTURE" : d.key);
                d.name = pcmName.empty() ? cardName : cardName + ": " + pcmName;
                d.kind = kind;
                std::optional<PcmProbe> probed = probe(d.key, direction);
                {
                    // A device we use ourselves is busy to the probe: keep what was read
                    // before, so a poll sees the same device.
                    std::lock_guard<std::mutex> g(lock_);
                    const std::string probeKey = capture ? d.key + ",CAPTURE" : d.key;
                    if (probed) probes_[probeKey] = *probed;
                    else if (auto it = probes_.find(probeKey); it != probes_.end()) probed = it->second;
                }
                int& channels = capture ? d.inputChannels : d.outputChannels;
                if (auto& p = probed) {
                    channels = p->channels;
                    d.rateRangesReadable = p->ratesOk;
                    if (p->ratesOk) d.rateRanges = p->rateList.empty() ? std::vector{p->rates} : p->rateList;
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
                    channels = 2;
                    d.rateRangesReadable = false;
                }
                if (channels > 0) out.push_back(std::move(d));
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
    int currentBufferSize(uint32_t id) override {
        std::lock_guard<std::mutex> g(lock_);
        for (auto& [k, v] : periods_)
            if (k == id) return v;
        return 0;
    }

    Result<std::unique_ptr<AudioOutputStream>, AudioBackendError> openOutput(const AudioStreamConfig& c) override {
        std::string key;
        for (auto& d : outputDevices())
            if (d.id == c.deviceId) key = d.key;
        if (key.empty()) return fail(AudioBackendError{"set CurrentDevice", -ENODEV});
        snd_pcm_t* pcm = nullptr;
        // A rate chosen for the device that differs from the stream's: the card runs at the
        // chosen rate and the plug layer converts the engine's frames to it, so the sound keeps
        // its speed and pitch.
        const double chosen = rateOf(c.deviceId);
        if (chosen > 0 && std::lround(chosen) != std::lround(c.sampleRate)) pcm = openAtCardRate(key, chosen);
        int err = 0;
        if (!pcm) {
            // plughw converts our float frames to what the card takes.
            const std::string plug = "plug" + key;
            err = snd_pcm_open(&pcm, plug.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
            if (err < 0) return fail(AudioBackendError{"set CurrentDevice", err});
        }
        auto stream = openAlsaStream(pcm, c);
        if (stream) {
            std::lock_guard<std::mutex> g(lock_);
            const int period = int(c.periodFrames);
            bool found = false;
            for (auto& [k, v] : periods_)
                if (k == c.deviceId) {
                    v = period;
                    found = true;
                }
            if (!found) periods_.push_back({c.deviceId, period});
        }
        return stream;
    }

    Result<std::unique_ptr<AudioInputStream>, AudioBackendError> openInput(const AudioInputConfig& c) override {
        std::optional<AudioDeviceDescription> device;
        for (auto& d : inputDevices())
            if (d.id == c.deviceId) device = d;
        if (!device) return fail(AudioBackendError{"set CurrentDevice", -ENODEV});
        const std::vector<int> map = c.channelMap.empty() ? std::vector<int>{0} : c.channelMap;
        int deviceChannels = 0;
        for (int ch : map) {
            if (ch < 0 || ch >= device->inputChannels) return fail(AudioBackendError{"set ChannelMap", -EINVAL});
            deviceChannels = std::max(deviceChannels, ch + 1);
        }
        if (!c.callback) return fail(AudioBackendError{"set InputCallback", -1});
        const std::string plug = "plug" + device->key;
        snd_pcm_t* pcm = nullptr;
        int err = snd_pcm_open(&pcm, plug.c_str(), SND_PCM_STREAM_CAPTURE, 0);
        if (err < 0) return fail(AudioBackendError{"set CurrentDevice", err});
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_malloc(&hw);
        auto bail = [&](const char* step, int e) {
            if (hw) snd_pcm_hw_params_free(hw);
            snd_pcm_close(pcm);
            return fail(AudioBackendError{step, e});
        };
        if (!hw) return bail("set client format", -ENOMEM);
        if ((err = snd_pcm_hw_params_any(pcm, hw)) < 0) return bail("set client format", err);
        if ((err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
            return bail("set client format", err);
        if ((err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_FLOAT_LE)) < 0)
            return bail("set client format", err);
        if ((err = snd_pcm_hw_params_set_channels(pcm, hw, unsigned(deviceChannels))) < 0)
            return bail("set ChannelMap", err);
        double wanted = c.sampleRate > 0 ? c.sampleRate : device->nominalRate > 0 ? device->nominalRate : 48000;
        unsigned int rate = unsigned(std::clamp(std::lround(wanted), 8000L, 384000L));
        int dir = 0;
        if ((err = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, &dir)) < 0) return bail("set client format", err);
        snd_pcm_uframes_t period = c.periodFrames;
        (void)snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir);
        snd_pcm_uframes_t bufferSize = period * 4;
        (void)snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &bufferSize);
        if ((err = snd_pcm_hw_params(pcm, hw)) < 0) return bail("AudioUnitInitialize", err);
        snd_pcm_hw_params_get_period_size(hw, &period, &dir);
        snd_pcm_hw_params_free(hw);
        hw = nullptr;
        const int periodFrames = int(std::clamp<snd_pcm_uframes_t>(period, 16, 8192));
        std::unique_ptr<AudioInputStream> s =
            std::make_unique<AlsaCaptureStream>(pcm, c, deviceChannels, periodFrames, double(rate));
        return s;
    }

private:
    // "hw:CARD=<id>,DEV=<n>" opened through a plug whose card side runs at `rate`; null when the
    // key does not parse or the card refuses.
    static snd_pcm_t* openAtCardRate(const std::string& key, double rate) {
        const std::string cardTag = "hw:CARD=", devTag = ",DEV=";
        const size_t dev = key.find(devTag);
        if (key.rfind(cardTag, 0) != 0 || dev == std::string::npos) return nullptr;
        const std::string card = key.substr(cardTag.size(), dev - cardTag.size());
        const std::string device = key.substr(dev + devTag.size());
        const bool plainCard = !card.empty() && std::all_of(card.begin(), card.end(), [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-';
        });
        const bool plainDevice = !device.empty() && device.size() < 4 &&
                                 std::all_of(device.begin(), device.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        if (!plainCard || !plainDevice || !(rate >= 8000 && rate <= 384000)) return nullptr;
        const std::string text = "pcm.sorvane_card_rate { type plug slave { pcm { type hw card \"" + card +
                                 "\" device " + device + " } rate " + std::to_string(std::lround(rate)) + " } }";
        snd_config_t* top = nullptr;
        if (snd_config_top(&top) < 0) return nullptr;
        snd_input_t* in = nullptr;
        snd_pcm_t* pcm = nullptr;
        if (snd_input_buffer_open(&in, text.c_str(), ssize_t(text.size())) >= 0) {
            if (snd_config_load(top, in) >= 0 &&
                snd_pcm_open_lconf(&pcm, "sorvane_card_rate", SND_PCM_STREAM_PLAYBACK, 0, top) < 0)
                pcm = nullptr;
            snd_input_close(in);
        }
        snd_config_delete(top);
        return pcm;
    }

    double rateOf(uint32_t id) {
        std::lock_guard<std::mutex> g(lock_);
        for (auto& [k, v] : rates_)
            if (k == id) return v;
        return 0;
    }
    std::mutex lock_;
    std::vector<std::pair<uint32_t, double>> rates_;
    std::vector<std::pair<uint32_t, int>> periods_;  // of the last stream opened per device
    std::map<std::string, PcmProbe> probes_;
};

}  // namespace

Result<std::unique_ptr<AudioOutputStream>, AudioBackendError> openAlsaStream(snd_pcm_t* pcm,
                                                                             const AudioStreamConfig& c) {
    int err = 0;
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
    if (!(c.sampleRate >= 1 && c.sampleRate <= 768000)) return bail("set StreamFormat", -EINVAL);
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

std::unique_ptr<AudioBackend> makeAlsaBackend() { return std::make_unique<AlsaBackend>(); }

}  // namespace sorvane
