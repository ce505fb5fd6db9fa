#include "platform/audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/ffmpeg_support.h"
#include "platform/huge_pages.h"

namespace sorvane {

std::string DecodeError::description() const {
    const std::string name = std::filesystem::path(path).filename().string();
    std::string text;
    switch (kind) {
        case Kind::open: text = "cannot open " + name; break;
        case Kind::noAudio: text = name + " has no audio track"; break;
        case Kind::codec: text = "no decoder for " + name; break;
        case Kind::converter: text = "cannot convert " + name + " to the engine format"; break;
        case Kind::read: text = "cannot read " + name; break;
        case Kind::stopped: text = "decoding " + name + " was stopped"; break;
        case Kind::empty: text = name + " decoded to zero frames"; break;
        case Kind::rate: text = name + " has an unsupported sample rate"; break;
    }
    if (!message.empty()) text += ": " + message;
    return text;
}

namespace {

constexpr double kMaxRate = 768000;
// Stream rates outside this range are refused before the resampler is built for them.
constexpr double kMinStreamRate = 1000;

bool streamRateSupported(double rate) { return rate >= kMinStreamRate && rate <= kMaxRate; }

std::string rateText(double rate) {
    return "the stream's sample rate (" + std::to_string(int64_t(std::clamp(rate, -1e15, 1e15))) +
           " Hz) is outside 1 kHz to 768 kHz";
}

DecodeError makeError(DecodeError::Kind kind, const std::filesystem::path& path, std::string message) {
    DecodeError e;
    e.kind = kind;
    e.path = path.string();
    e.message = std::move(message);
    return e;
}

// A layout with a known order for the frame's channels (files without a channel mask get the
// default layout for their count).
void knownLayout(const AVChannelLayout& in, AVChannelLayout& out) {
    av_channel_layout_uninit(&out);
    if (in.order == AV_CHANNEL_ORDER_UNSPEC || in.order == AV_CHANNEL_ORDER_CUSTOM ||
        av_channel_layout_check(&in) == 0) {
        av_channel_layout_default(&out, in.nb_channels);
    } else {
        av_channel_layout_copy(&out, &in);
    }
}

// The frame count a PCM WAV file's header declares (its data chunk), or -1 when it declares none
// (streamed files write 0 or 0xFFFFFFFF). FFmpeg trims the size to the file, which would hide a
// truncated file.
int64_t wavDeclaredFrames(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    unsigned char h[12];
    if (!f.read(reinterpret_cast<char*>(h), 12) || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0)
        return -1;
    int64_t blockAlign = 0;
    for (int chunk = 0; chunk < 64; ++chunk) {
        unsigned char c[8];
        if (!f.read(reinterpret_cast<char*>(c), 8)) return -1;
        const uint32_t size = uint32_t(c[4]) | uint32_t(c[5]) << 8 | uint32_t(c[6]) << 16 | uint32_t(c[7]) << 24;
        if (std::memcmp(c, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[16];
            if (!f.read(reinterpret_cast<char*>(fmt), 16)) return -1;
            blockAlign = int64_t(fmt[12]) | int64_t(fmt[13]) << 8;
            f.seekg(std::streamoff(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(c, "data", 4) == 0) {
            if (size == 0 || size == 0xFFFFFFFFu || blockAlign <= 0) return -1;
            return int64_t(size) / blockAlign;
        } else {
            f.seekg(std::streamoff(size) + (size & 1), std::ios::cur);
        }
        if (!f) return -1;
    }
    return -1;
}

// An upper bound for the reservation: the source frames the file's size can hold. Exact for
// plain PCM; compressed streams are taken at no more than 16 frames per byte (an MP3 of 22 kbit/s
// at 44.1 kHz), and anything packed tighter simply grows as it decodes.
double framesTheFileCanHold(const std::filesystem::path& path, const AudioFileInfo& info) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return 0;
    const AVCodecDescriptor* desc = avcodec_descriptor_get_by_name(info.codec.c_str());
    const int bits = desc != nullptr && info.codec.rfind("pcm_", 0) == 0 ? av_get_bits_per_sample(desc->id) : 0;
    if (bits > 0 && info.channels > 0) return double(size) * 8.0 / (double(bits) * info.channels);
    return double(size) * 16.0;
}

}  // namespace

struct AudioFileReader::Impl {
    std::filesystem::path path;
    AVFormatContext* fc = nullptr;
    AVCodecContext* dec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    AudioFileInfo info;
    int outRate = 0;
    int outChannels = 0;
    // What the converter is set up for.
    int inFormat = -1;
    int inRate = 0;
    AVChannelLayout inLayout{};
    int64_t packets = 0;
    int64_t rejected = 0;        // packets the decoder refused as invalid
    std::string firstRejection;  // FFmpeg's text for the first of them
    bool lengthDeclared = false;  // the header states the stream's length (not guessed from bit rate)
    bool demuxEnded = false;
    bool finished = false;
    bool failed = false;
    int64_t sourceFrames = 0;

    ~Impl() {
        swr_free(&swr);
        avcodec_free_context(&dec);
        avformat_close_input(&fc);
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_channel_layout_uninit(&inLayout);
    }

    DecodeError error(DecodeError::Kind kind, std::string message) {
        return makeError(kind, path, std::move(message));
    }

    // Sets the converter up for the current frame's format, after draining the previous one.
    Result<Ok, DecodeError> configure(const AVFrame& f, std::vector<std::vector<float>>& planes, int64_t& appended) {
        AVChannelLayout layout{};
        knownLayout(f.ch_layout, layout);
        const bool same = swr && f.format == inFormat && f.sample_rate == inRate &&
                          av_channel_layout_compare(&layout, &inLayout) == 0;
        if (same) {
            av_channel_layout_uninit(&layout);
            return Ok{};
        }
        if (swr) {
            auto drained = drainConverter(planes);
            if (!drained) {
                av_channel_layout_uninit(&layout);
                return fail(drained.error());
            }
            appended += *drained;
            swr_free(&swr);
        }
        if (f.sample_rate <= 0 || layout.nb_channels <= 0) {
            av_channel_layout_uninit(&layout);
            return fail(error(DecodeError::Kind::converter, "the stream has no valid sample rate or channels"));
        }
        if (!streamRateSupported(f.sample_rate)) {  // a rate that changes mid-stream
            av_channel_layout_uninit(&layout);
            return fail(error(DecodeError::Kind::rate, rateText(f.sample_rate)));
        }
        AVChannelLayout outLayout{};
        if (outChannels == 1) {
            outLayout = AV_CHANNEL_LAYOUT_MONO;
        } else if (outChannels == 2) {
            outLayout = AV_CHANNEL_LAYOUT_STEREO;
        } else if (layout.nb_channels == outChannels) {
            av_channel_layout_copy(&outLayout, &layout);
        } else {
            // The channel count changed mid-stream; the output keeps the count it started with.
            av_channel_layout_default(&outLayout, outChannels);
        }
        int r = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLTP, outRate, &layout,
                                    AVSampleFormat(f.format), f.sample_rate, 0, nullptr);
        // Exact mixes for the common cases: mono duplicated, stereo halved.
        if (r >= 0 && layout.nb_channels == 1 && outLayout.nb_channels == 2) {
            const double m[2] = {1.0, 1.0};
            r = swr_set_matrix(swr, m, 1);
        } else if (r >= 0 && layout.nb_channels == 2 && outLayout.nb_channels == 1) {
            const double m[2] = {0.5, 0.5};
            r = swr_set_matrix(swr, m, 2);
        }
        if (r >= 0) r = swr_init(swr);
        av_channel_layout_uninit(&outLayout);
        if (r < 0) {
            av_channel_layout_uninit(&layout);
            swr_free(&swr);
            return fail(error(DecodeError::Kind::converter, ffmpeg::errorText(r)));
        }
        inFormat = f.format;
        inRate = f.sample_rate;
        av_channel_layout_uninit(&inLayout);
        inLayout = layout;
        return Ok{};
    }

    // Converts `count` input samples (null input drains) and appends them to the planes.
    Result<int64_t, DecodeError> convert(const uint8_t** in, int count, std::vector<std::vector<float>>& planes) {
        int64_t total = 0;
        const size_t channels = planes.size();
        std::vector<uint8_t*> out(channels);  // a file may have more channels than AVFrame's pointers
        std::vector<size_t> old(channels);
        for (;;) {
            const int estimate = swr_get_out_samples(swr, count);
            if (estimate < 0) return fail(error(DecodeError::Kind::converter, ffmpeg::errorText(estimate)));
            if (estimate == 0 && !in) return total;  // nothing buffered
            const int capacity = estimate + 16;
            for (size_t c = 0; c < channels; ++c) old[c] = planes[c].size();
            try {
                for (size_t c = 0; c < channels; ++c) {
                    planes[c].resize(old[c] + size_t(capacity));
                    out[c] = reinterpret_cast<uint8_t*>(planes[c].data() + old[c]);
                }
            } catch (const std::exception&) {  // bad_alloc, length_error
                for (size_t c = 0; c < channels; ++c) planes[c].resize(old[c]);
                return fail(error(DecodeError::Kind::read, "out of memory"));
            }
            const int got = swr_convert(swr, out.data(), capacity, in, count);
            for (size_t c = 0; c < channels; ++c) planes[c].resize(old[c] + size_t(std::max(got, 0)));
            if (got < 0) return fail(error(DecodeError::Kind::converter, ffmpeg::errorText(got)));
            total += got;
            // Input is consumed in full by one call; draining may take several.
            if (in || got == 0) return total;
        }
    }

    Result<int64_t, DecodeError> drainConverter(std::vector<std::vector<float>>& planes) {
        if (!swr) return int64_t(0);
        return convert(nullptr, 0, planes);
    }

    // A damaged packet here and there (a tag or junk between MP3 frames, a cut-off last frame) is
    // skipped as FFmpeg's own tools do; a stream that is mostly refused is an error.
    Result<Ok, DecodeError> rejectPacket(int code) {
        ++rejected;
        if (firstRejection.empty()) firstRejection = ffmpeg::errorText(code);
        if (rejected > 16 && rejected * 4 > packets)
            return fail(error(DecodeError::Kind::read, firstRejection));
        return Ok{};
    }

    // A stream that ends well before the length its header states is a truncated file, which is
    // refused rather than loaded short. The slack covers gapless trimming (an MP3 header counts
    // the encoder delay, up to 4095 + 529 frames, and the padding) and header rounding; a stream
    // longer than stated is fine (the decode always runs to the real end).
    Result<Ok, DecodeError> checkLength() const {
        if (!lengthDeclared || info.estimatedFrames <= 0 || info.sampleRate <= 0) return Ok{};
        const int64_t slack = std::max<int64_t>(8192, info.estimatedFrames / 100);
        if (sourceFrames + slack >= info.estimatedFrames) return Ok{};
        return fail(makeError(DecodeError::Kind::read, path,
                              "the file ends early (truncated): " + std::to_string(sourceFrames) + " of " +
                                  std::to_string(info.estimatedFrames) + " frames"));
    }

    void noteSkipSideData(const AVPacket& p) {
        size_t size = 0;
        const uint8_t* sd = av_packet_get_side_data(&p, AV_PKT_DATA_SKIP_SAMPLES, &size);
        if (!sd || size < 8) return;
        info.encoderDelay += AV_RL32(sd);
        info.encoderPadding += AV_RL32(sd + 4);
    }
};

AudioFileReader::AudioFileReader() : impl_(std::make_unique<Impl>()) {}
AudioFileReader::~AudioFileReader() = default;

const AudioFileInfo& AudioFileReader::info() const { return impl_->info; }
double AudioFileReader::outputRate() const { return impl_->outRate; }
int AudioFileReader::outputChannels() const { return impl_->outChannels; }
int64_t AudioFileReader::sourceFramesRead() const { return impl_->sourceFrames; }

Result<std::unique_ptr<AudioFileReader>, DecodeError> AudioFileReader::open(const std::filesystem::path& path,
                                                                            double outputRate, int outputChannels) {
    using Kind = DecodeError::Kind;
    ffmpeg::installLogBridge();  // with the process's allocation cap
    ffmpeg::clearLastMessage();

    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return fail(makeError(Kind::open, path, ec ? ec.message() : "no such file"));
    if (!std::filesystem::is_regular_file(status)) return fail(makeError(Kind::open, path, "not a regular file"));
    if (outputChannels < 0 || outputChannels > 2)
        return fail(makeError(Kind::converter, path, "output channels must be 0, 1 or 2"));
    if (!(outputRate <= 0) && !(std::isfinite(outputRate) && outputRate >= 1 && outputRate <= kMaxRate))
        return fail(makeError(Kind::converter, path, "output rate out of range"));

    std::unique_ptr<AudioFileReader> reader(new AudioFileReader());
    Impl& d = *reader->impl_;
    d.path = path;
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame) return fail(makeError(Kind::open, path, "out of memory"));

    // "file:" and the whitelist keep a name that looks like a URL (or a playlist inside the file)
    // from reaching anything but local files.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int r = avformat_open_input(&d.fc, ("file:" + path.string()).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) return fail(makeError(Kind::open, path, ffmpeg::errorText(r)));
    r = avformat_find_stream_info(d.fc, nullptr);
    if (r < 0) return fail(makeError(Kind::open, path, ffmpeg::errorText(r)));

    const AVCodec* codec = nullptr;
    r = av_find_best_stream(d.fc, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (r == AVERROR_STREAM_NOT_FOUND) return fail(makeError(Kind::noAudio, path, ""));
    if (r == AVERROR_DECODER_NOT_FOUND || (r >= 0 && !codec)) {
        return fail(makeError(Kind::codec, path, "no decoder for the audio stream"));
    }
    if (r < 0) return fail(makeError(Kind::open, path, ffmpeg::errorText(r)));
    d.streamIndex = r;
    for (unsigned i = 0; i < d.fc->nb_streams; ++i)
        if (int(i) != d.streamIndex) d.fc->streams[i]->discard = AVDISCARD_ALL;
    AVStream* st = d.fc->streams[d.streamIndex];

    d.dec = avcodec_alloc_context3(codec);
    if (!d.dec) return fail(makeError(Kind::codec, path, "out of memory"));
    r = avcodec_parameters_to_context(d.dec, st->codecpar);
    if (r >= 0) {
        d.dec->pkt_timebase = st->time_base;
        r = avcodec_open2(d.dec, codec, nullptr);
    }
    if (r < 0) return fail(makeError(Kind::codec, path, ffmpeg::errorText(r)));

    AudioFileInfo& info = d.info;
    info.sampleRate = st->codecpar->sample_rate;
    info.channels = st->codecpar->ch_layout.nb_channels;
    info.codec = codec->name ? codec->name : "";
    if (const AVCodecDescriptor* desc = avcodec_descriptor_get(st->codecpar->codec_id)) info.codec = desc->name;
    info.container = d.fc->iformat && d.fc->iformat->name ? d.fc->iformat->name : "";
    double seconds = 0;
    if (st->duration > 0 && st->time_base.den > 0 && st->time_base.num > 0)
        seconds = double(st->duration) * av_q2d(st->time_base);
    else if (d.fc->duration > 0)
        seconds = double(d.fc->duration) / AV_TIME_BASE;
    if (std::isfinite(seconds) && seconds > 0 && seconds < 1e7) {
        info.durationSeconds = seconds;
        if (info.sampleRate > 0) info.estimatedFrames = int64_t(seconds * info.sampleRate);
        d.lengthDeclared = d.fc->duration_estimation_method == AVFMT_DURATION_FROM_STREAM;
    }
    if (info.sampleRate <= 0 || info.channels <= 0)
        return fail(makeError(Kind::codec, path, "the audio stream has no sample rate or channels"));
    if (!streamRateSupported(info.sampleRate)) return fail(makeError(Kind::rate, path, rateText(info.sampleRate)));
    if (info.container == "wav" && info.codec.rfind("pcm_", 0) == 0) {
        if (const int64_t declared = wavDeclaredFrames(path); declared > 0) {
            info.estimatedFrames = declared;
            info.durationSeconds = double(declared) / info.sampleRate;
            d.lengthDeclared = true;
        }
    }

    d.outRate = outputRate > 0 ? int(std::lround(outputRate)) : int(info.sampleRate);
    d.outChannels = outputChannels > 0 ? outputChannels : info.channels;
    if (d.outRate < 1 || d.outRate > kMaxRate)
        return fail(makeError(Kind::converter, path, "sample rate out of range"));
    return reader;
}

Result<int64_t, DecodeError> AudioFileReader::read(std::vector<std::vector<float>>& planes, int64_t maxFrames) {
    using Kind = DecodeError::Kind;
    Impl& d = *impl_;
    if (d.failed) return fail(d.error(Kind::read, "an earlier read failed"));
    if (planes.size() != size_t(d.outChannels)) planes.resize(size_t(d.outChannels));
    ffmpeg::clearLastMessage();
    maxFrames = std::max<int64_t>(maxFrames, 1);
    int64_t appended = 0;
    auto failWith = [&](DecodeError e) -> Result<int64_t, DecodeError> {
        d.failed = true;
        return fail(std::move(e));
    };
    while (appended < maxFrames && !d.finished) {
        int r = avcodec_receive_frame(d.dec, d.frame);
        if (r == 0) {
            auto configured = d.configure(*d.frame, planes, appended);
            if (!configured) {
                av_frame_unref(d.frame);
                return failWith(configured.error());
            }
            d.sourceFrames += d.frame->nb_samples;
            auto got = d.convert(const_cast<const uint8_t**>(d.frame->extended_data), d.frame->nb_samples, planes);
            av_frame_unref(d.frame);
            if (!got) return failWith(got.error());
            appended += *got;
            continue;
        }
        if (r == AVERROR_EOF) {
            auto drained = d.drainConverter(planes);
            if (!drained) return failWith(drained.error());
            appended += *drained;
            d.finished = true;
            if (d.rejected > 0 && d.sourceFrames == 0)
                return failWith(d.error(Kind::read, d.firstRejection));
            if (auto truncated = d.checkLength(); !truncated) return failWith(truncated.error());
            break;
        }
        if (r == AVERROR_INVALIDDATA) {
            if (auto tolerated = d.rejectPacket(r); !tolerated) return failWith(tolerated.error());
            continue;
        }
        if (r != AVERROR(EAGAIN)) return failWith(d.error(Kind::read, ffmpeg::errorText(r)));

        if (d.demuxEnded) return failWith(d.error(Kind::read, "the decoder did not finish"));
        r = av_read_frame(d.fc, d.packet);
        if (r == AVERROR_EOF) {
            d.demuxEnded = true;
            r = avcodec_send_packet(d.dec, nullptr);
            if (r < 0 && r != AVERROR_EOF) return failWith(d.error(Kind::read, ffmpeg::errorText(r)));
            continue;
        }
        if (r < 0) return failWith(d.error(Kind::read, ffmpeg::errorText(r)));
        if (d.packet->stream_index != d.streamIndex) {
            av_packet_unref(d.packet);
            continue;
        }
        d.noteSkipSideData(*d.packet);
        ++d.packets;
        r = avcodec_send_packet(d.dec, d.packet);
        av_packet_unref(d.packet);
        if (r == AVERROR_INVALIDDATA) {
            if (auto tolerated = d.rejectPacket(r); !tolerated) return failWith(tolerated.error());
        } else if (r < 0) {
            return failWith(d.error(Kind::read, ffmpeg::errorText(r)));
        }
    }
    return appended;
}

Result<DecodedAudio, DecodeError> decodeAudioFile(const std::filesystem::path& path, const DecodeOptions& options) {
    auto opened = AudioFileReader::open(path, options.sampleRate, options.channels);
    if (!opened) return fail(opened.error());
    AudioFileReader& reader = **opened;
    DecodedAudio out;
    out.sampleRate = reader.outputRate();
    out.channels.resize(size_t(reader.outputChannels()));
    // One reservation from the estimate, never more than the file's bytes can hold (a header may
    // state any length); the decode still runs to the real end of the stream, growing as it goes.
    const auto& info = reader.info();
    if (info.estimatedFrames > 0 && info.sampleRate > 0) {
        const double frames = std::min(double(info.estimatedFrames), framesTheFileCanHold(path, info));
        const double expected = frames * out.sampleRate / info.sampleRate + 8192;
        if (expected < 48000.0 * 3600 * 4) {
            try {
                for (auto& c : out.channels) {
                    c.reserve(size_t(expected));
                    adviseHugePages(c.data(), c.capacity() * sizeof(float));
                }
            } catch (const std::exception&) {
                // An estimate too large to reserve: grow as the decode goes instead.
            }
        }
    }
    const int64_t block = options.blockFrames > 0 ? options.blockFrames : 65536;
    for (;;) {
        if (options.shouldStop && options.shouldStop())
            return fail(makeError(DecodeError::Kind::stopped, path, ""));
        auto got = reader.read(out.channels, block);
        if (!got) return fail(got.error());
        if (*got == 0) break;
        if (options.progress) options.progress(reader.sourceFramesRead(), info.estimatedFrames);
    }
    out.frames = out.channels.empty() ? 0 : int64_t(out.channels[0].size());
    out.info = reader.info();
    if (out.frames == 0) return fail(makeError(DecodeError::Kind::empty, path, ""));
    return out;
}

}  // namespace sorvane
