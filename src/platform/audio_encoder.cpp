#include "platform/audio_encoder.h"

#include "platform/atomic_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/ffmpeg_support.h"

namespace sorvane {

std::string EncodeError::description() const {
    std::string name = std::filesystem::path(path).filename().string();
    std::string text;
    switch (kind) {
        case Kind::settings: text = "cannot encode " + name + " with these settings"; break;
        case Kind::codec: text = "no encoder for " + name; break;
        case Kind::create: text = "cannot create " + name; break;
        case Kind::encode: text = "encoding " + name + " failed"; break;
        case Kind::write: text = "cannot write " + name; break;
        case Kind::state: text = name + " is already finished or failed"; break;
    }
    if (!message.empty()) text += ": " + message;
    return text;
}

namespace {

EncodeError makeError(EncodeError::Kind kind, const std::filesystem::path& path, std::string message) {
    EncodeError e;
    e.kind = kind;
    e.path = path.string();
    e.message = std::move(message);
    return e;
}

inline float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

inline int16_t toS16(float x) {
    const float v = std::clamp(finiteOrZero(x), -1.0f, 1.0f) * 32768.0f;
    return int16_t(std::clamp<long>(std::lrint(v), -32768, 32767));
}

inline int32_t toS24InS32(float x) {
    const double v = double(std::clamp(finiteOrZero(x), -1.0f, 1.0f)) * 8388608.0;
    const long s = std::clamp<long>(std::lrint(v), -8388608, 8388607);
    return int32_t(uint32_t(s) << 8);
}

bool codecTakes(const AVCodec* codec, AVSampleFormat fmt);

// The first of the sample formats we can write that the codec takes, best first.
AVSampleFormat firstTaken(const AVCodec* codec) {
    if (!codec) return AV_SAMPLE_FMT_NONE;
    for (AVSampleFormat f : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16})
        if (codecTakes(codec, f)) return f;
    return AV_SAMPLE_FMT_NONE;
}

bool codecTakes(const AVCodec* codec, AVSampleFormat fmt) {
    if (!codec->sample_fmts) return true;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == fmt) return true;
    return false;
}

}  // namespace

struct AudioFileWriter::Impl {
    std::filesystem::path path;
    std::filesystem::path tempPath;
    EncodeSettings settings;
    AVFormatContext* oc = nullptr;
    AVCodecContext* cc = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool ioOpen = false;
    bool headerWritten = false;
    bool finished = false;
    bool failed = false;
    int frameSize = 4096;
    bool padLastFrame = false;
    int64_t nextPts = 0;
    std::vector<std::vector<float>> pending;  // per channel, fewer than frameSize samples between calls

    ~Impl() {
        if (oc && ioOpen) avio_closep(&oc->pb);
        avformat_free_context(oc);
        avcodec_free_context(&cc);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (!tempPath.empty() && !finished) {
            std::error_code ec;
            std::filesystem::remove(tempPath, ec);
        }
    }

    EncodeError error(EncodeError::Kind kind, std::string message) {
        failed = true;
        return makeError(kind, path, std::move(message));
    }

    Status<EncodeError> drainPackets() {
        for (;;) {
            int r = avcodec_receive_packet(cc, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return Ok{};
            if (r < 0) return fail(error(EncodeError::Kind::encode, ffmpeg::errorText(r)));
            av_packet_rescale_ts(packet, cc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            r = av_write_frame(oc, packet);
            av_packet_unref(packet);
            if (r < 0) return fail(error(EncodeError::Kind::write, ffmpeg::errorText(r)));
        }
    }

    // Encodes the first n pending samples of every channel as one frame.
    Status<EncodeError> encodeFrame(int n) {
        int r = av_frame_make_writable(frame);
        if (r < 0) return fail(error(EncodeError::Kind::encode, ffmpeg::errorText(r)));
        const int channels = settings.channels;
        int samples = n;
        if (padLastFrame && n < frameSize) samples = frameSize;
        frame->nb_samples = samples;
        const auto fmt = AVSampleFormat(frame->format);
        for (int c = 0; c < channels; ++c) pending[c].resize(std::max<size_t>(pending[c].size(), size_t(samples)), 0.0f);
        switch (fmt) {
            case AV_SAMPLE_FMT_S16: {
                auto* out = reinterpret_cast<int16_t*>(frame->data[0]);
                for (int i = 0; i < samples; ++i)
                    for (int c = 0; c < channels; ++c) *out++ = toS16(pending[c][i]);
                break;
            }
            case AV_SAMPLE_FMT_S32: {
                auto* out = reinterpret_cast<int32_t*>(frame->data[0]);
                for (int i = 0; i < samples; ++i)
                    for (int c = 0; c < channels; ++c) *out++ = toS24InS32(pending[c][i]);
                break;
            }
            case AV_SAMPLE_FMT_FLT: {
                auto* out = reinterpret_cast<float*>(frame->data[0]);
                for (int i = 0; i < samples; ++i)
                    for (int c = 0; c < channels; ++c) *out++ = finiteOrZero(pending[c][i]);
                break;
            }
            case AV_SAMPLE_FMT_FLTP:
                for (int c = 0; c < channels; ++c) {
                    auto* out = reinterpret_cast<float*>(frame->extended_data[c]);
                    for (int i = 0; i < samples; ++i) out[i] = finiteOrZero(pending[c][i]);
                }
                break;
            case AV_SAMPLE_FMT_S32P:
                for (int c = 0; c < channels; ++c) {
                    auto* out = reinterpret_cast<int32_t*>(frame->extended_data[c]);
                    for (int i = 0; i < samples; ++i) out[i] = toS24InS32(pending[c][i]);
                }
                break;
            case AV_SAMPLE_FMT_S16P:
                for (int c = 0; c < channels; ++c) {
                    auto* out = reinterpret_cast<int16_t*>(frame->extended_data[c]);
                    for (int i = 0; i < samples; ++i) out[i] = toS16(pending[c][i]);
                }
                break;
            default:
                return fail(error(EncodeError::Kind::codec, "unexpected sample format"));
        }
        for (int c = 0; c < channels; ++c) {
            const size_t used = std::min(pending[c].size(), size_t(samples));
            pending[c].erase(pending[c].begin(), pending[c].begin() + long(used));
        }
        frame->pts = nextPts;
        nextPts += n;
        r = avcodec_send_frame(cc, frame);
        if (r < 0) return fail(error(EncodeError::Kind::encode, ffmpeg::errorText(r)));
        return drainPackets();
    }
};

AudioFileWriter::AudioFileWriter() : impl_(std::make_unique<Impl>()) {}
AudioFileWriter::~AudioFileWriter() = default;

const EncodeSettings& AudioFileWriter::settings() const { return impl_->settings; }

Result<std::unique_ptr<AudioFileWriter>, EncodeError> AudioFileWriter::open(const std::filesystem::path& path,
                                                                            const EncodeSettings& settings) {
    using Kind = EncodeError::Kind;
    ffmpeg::installLogBridge();
    ffmpeg::clearLastMessage();
    const double rate = settings.sampleRate;
    if (!std::isfinite(rate) || rate < 1 || rate > 768000 || std::floor(rate) != rate)
        return fail(makeError(Kind::settings, path, "sample rate must be a whole number of Hz"));
    if (settings.channels < 1 || settings.channels > 8)
        return fail(makeError(Kind::settings, path, "channel count must be 1 to 8"));

    const char* muxerName = nullptr;
    const AVCodec* codec = nullptr;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    switch (settings.format) {
        case AudioFileFormat::wav:
            muxerName = "wav";
            if (settings.bits == 16) {
                codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
                sampleFormat = AV_SAMPLE_FMT_S16;
            } else if (settings.bits == 24) {
                codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S24LE);
                sampleFormat = AV_SAMPLE_FMT_S32;
            } else if (settings.bits == 32) {
                codec = avcodec_find_encoder(AV_CODEC_ID_PCM_F32LE);
                sampleFormat = AV_SAMPLE_FMT_FLT;
            } else {
                return fail(makeError(Kind::settings, path, "WAV takes 16, 24 or 32 bits"));
            }
            break;
        case AudioFileFormat::flac:
            muxerName = "flac";
            if (settings.bits != 16 && settings.bits != 24)
                return fail(makeError(Kind::settings, path, "FLAC takes 16 or 24 bits"));
            codec = avcodec_find_encoder(AV_CODEC_ID_FLAC);
            sampleFormat = settings.bits == 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;
            break;
        case AudioFileFormat::mp3:
            muxerName = "mp3";
            if (settings.channels > 2) return fail(makeError(Kind::settings, path, "MP3 takes 1 or 2 channels"));
            if (settings.bitRate < 8000 || settings.bitRate > 320000)
                return fail(makeError(Kind::settings, path, "MP3 bit rate must be 8000 to 320000 bits per second"));
            codec = avcodec_find_encoder_by_name("libmp3lame");
            sampleFormat = firstTaken(codec);
            break;
        case AudioFileFormat::aiff:
            muxerName = "aiff";
            if (settings.bits == 16) {
                codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16BE);
                sampleFormat = AV_SAMPLE_FMT_S16;
            } else if (settings.bits == 24) {
                codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S24BE);
                sampleFormat = AV_SAMPLE_FMT_S32;
            } else {
                return fail(makeError(Kind::settings, path, "AIFF takes 16 or 24 bits"));
            }
            break;
        case AudioFileFormat::alac:
            muxerName = "ipod";
            if (settings.bits != 16 && settings.bits != 24)
                return fail(makeError(Kind::settings, path, "ALAC takes 16 or 24 bits"));
            codec = avcodec_find_encoder(AV_CODEC_ID_ALAC);
            sampleFormat = settings.bits == 16 ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S32P;
            break;
        case AudioFileFormat::aac:
        case AudioFileFormat::vorbis:
        case AudioFileFormat::opus:
            if (settings.bitRate < 8000 || settings.bitRate > 512000)
                return fail(makeError(Kind::settings, path, "bit rate must be 8000 to 512000 bits per second"));
            if (settings.format == AudioFileFormat::aac) {
                muxerName = "ipod";
                codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
            } else if (settings.format == AudioFileFormat::vorbis) {
                muxerName = "ogg";
                codec = avcodec_find_encoder_by_name("libvorbis");
            } else {
                muxerName = "ogg";
                codec = avcodec_find_encoder_by_name("libopus");
            }
            sampleFormat = firstTaken(codec);
            break;
    }
    if (!codec) return fail(makeError(Kind::codec, path, std::string("no encoder for ") + muxerName));
    if (!codecTakes(codec, sampleFormat))
        return fail(makeError(Kind::codec, path, std::string(codec->name) + " does not take the sample format"));
    const AVOutputFormat* muxer = av_guess_format(muxerName, nullptr, nullptr);
    if (!muxer) return fail(makeError(Kind::codec, path, std::string("no muxer for ") + muxerName));

    std::unique_ptr<AudioFileWriter> writer(new AudioFileWriter());
    Impl& d = *writer->impl_;
    d.path = path;
    d.settings = settings;

    // The temporary file lives next to the target, created exclusively with the usual mode (the
    // umask applies), unlike mkstemp's 0600.
    std::random_device random;
    int fd = -1;
    int openErrno = EEXIST;
    for (int attempt = 0; attempt < 64 && fd < 0 && openErrno == EEXIST; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", unsigned(random()));
        const std::filesystem::path candidate = tempSiblingPath(path, std::string(suffix) + ".part");
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) d.tempPath = candidate;
        else openErrno = errno;
    }
    if (fd < 0) return fail(makeError(Kind::create, path, std::strerror(openErrno)));
    ::close(fd);

    int r = avformat_alloc_output_context2(&d.oc, muxer, nullptr, nullptr);
    if (r < 0 || !d.oc) return fail(makeError(Kind::codec, path, ffmpeg::errorText(r)));
    d.stream = avformat_new_stream(d.oc, nullptr);
    d.cc = avcodec_alloc_context3(codec);
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();
    if (!d.stream || !d.cc || !d.frame || !d.packet) return fail(makeError(Kind::create, path, "out of memory"));

    const int irate = int(rate);
    d.cc->sample_fmt = sampleFormat;
    d.cc->sample_rate = irate;
    av_channel_layout_default(&d.cc->ch_layout, settings.channels);
    d.cc->time_base = AVRational{1, irate};
    if (settings.bits == 24 && (settings.format == AudioFileFormat::flac || settings.format == AudioFileFormat::alac))
        d.cc->bits_per_raw_sample = 24;
    if (settings.format == AudioFileFormat::mp3 || settings.format == AudioFileFormat::aac ||
        settings.format == AudioFileFormat::vorbis || settings.format == AudioFileFormat::opus)
        d.cc->bit_rate = settings.bitRate;
    if (d.oc->oformat->flags & AVFMT_GLOBALHEADER) d.cc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ffmpeg::clearLastMessage();
    r = avcodec_open2(d.cc, codec, nullptr);
    if (r < 0) return fail(makeError(Kind::settings, path, ffmpeg::errorText(r)));
    r = avcodec_parameters_from_context(d.stream->codecpar, d.cc);
    if (r < 0) return fail(makeError(Kind::settings, path, ffmpeg::errorText(r)));
    d.stream->time_base = d.cc->time_base;

    if (d.cc->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) {
        d.frameSize = d.cc->frame_size;
        d.padLastFrame = !(codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    }
    d.frame->format = sampleFormat;
    d.frame->sample_rate = irate;
    d.frame->nb_samples = d.frameSize;
    r = av_channel_layout_copy(&d.frame->ch_layout, &d.cc->ch_layout);
    if (r >= 0) r = av_frame_get_buffer(d.frame, 0);
    if (r < 0) return fail(makeError(Kind::create, path, ffmpeg::errorText(r)));
    d.pending.assign(size_t(settings.channels), {});
    for (auto& p : d.pending) p.reserve(size_t(d.frameSize));

    // "file:" keeps a name that looks like a URL or protocol from reaching any other protocol.
    r = avio_open(&d.oc->pb, ("file:" + d.tempPath.string()).c_str(), AVIO_FLAG_WRITE);
    if (r < 0) return fail(makeError(Kind::create, path, ffmpeg::errorText(r)));
    d.ioOpen = true;
    AVDictionary* muxerOptions = nullptr;
    if (settings.format == AudioFileFormat::mp3 && !settings.mp3InfoHeader)
        av_dict_set(&muxerOptions, "write_xing", "0", 0);
    r = avformat_write_header(d.oc, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (r < 0) return fail(makeError(Kind::write, path, ffmpeg::errorText(r)));
    d.headerWritten = true;
    return writer;
}

Status<EncodeError> AudioFileWriter::write(const float* const* planes, int64_t frames) {
    Impl& d = *impl_;
    if (d.finished || d.failed) return fail(makeError(EncodeError::Kind::state, d.path, ""));
    if (frames < 0 || (frames > 0 && !planes))
        return fail(d.error(EncodeError::Kind::settings, "bad sample block"));
    const int channels = d.settings.channels;
    for (int c = 0; c < channels; ++c)
        if (frames > 0 && !planes[c]) return fail(d.error(EncodeError::Kind::settings, "bad sample block"));
    ffmpeg::clearLastMessage();
    int64_t done = 0;
    while (done < frames) {
        const int64_t room = int64_t(d.frameSize) - int64_t(d.pending[0].size());
        const int64_t take = std::min(room, frames - done);
        for (int c = 0; c < channels; ++c)
            d.pending[c].insert(d.pending[c].end(), planes[c] + done, planes[c] + done + take);
        done += take;
        if (int64_t(d.pending[0].size()) == d.frameSize) {
            auto s = d.encodeFrame(d.frameSize);
            if (!s) return s;
        }
    }
    return Ok{};
}

Status<EncodeError> AudioFileWriter::finish() {
    using Kind = EncodeError::Kind;
    Impl& d = *impl_;
    if (d.finished || d.failed) return fail(makeError(Kind::state, d.path, ""));
    ffmpeg::clearLastMessage();
    if (!d.pending[0].empty()) {
        auto s = d.encodeFrame(int(d.pending[0].size()));
        if (!s) return s;
    }
    int r = avcodec_send_frame(d.cc, nullptr);
    if (r < 0) return fail(d.error(Kind::encode, ffmpeg::errorText(r)));
    if (auto s = d.drainPackets(); !s) return s;
    r = av_write_trailer(d.oc);
    if (r < 0) return fail(d.error(Kind::write, ffmpeg::errorText(r)));
    avio_flush(d.oc->pb);
    const int ioError = d.oc->pb->error;
    r = avio_closep(&d.oc->pb);
    d.ioOpen = false;
    if (ioError < 0) return fail(d.error(Kind::write, ffmpeg::errorText(ioError)));
    if (r < 0) return fail(d.error(Kind::write, ffmpeg::errorText(r)));
    // Durable before it replaces anything.
    const int fd = ::open(d.tempPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int e = errno;
        if (fd >= 0) ::close(fd);
        return fail(d.error(Kind::write, std::strerror(e)));
    }
    ::close(fd);
    std::error_code ec;
    std::filesystem::rename(d.tempPath, d.path, ec);
    if (ec) return fail(d.error(Kind::write, ec.message()));
    d.finished = true;
    syncDirectory(d.path.parent_path());
    return Ok{};
}

Status<EncodeError> encodeAudioFile(const std::filesystem::path& path, const std::vector<std::vector<float>>& channels,
                                    const EncodeSettings& settings) {
    if (int(channels.size()) != settings.channels)
        return fail(makeError(EncodeError::Kind::settings, path, "channel count does not match the samples"));
    for (const auto& c : channels)
        if (c.size() != channels[0].size())
            return fail(makeError(EncodeError::Kind::settings, path, "channels differ in length"));
    auto writer = AudioFileWriter::open(path, settings);
    if (!writer) return fail(writer.error());
    std::vector<const float*> planes;
    for (const auto& c : channels) planes.push_back(c.data());
    if (auto s = (*writer)->write(planes.data(), int64_t(channels[0].size())); !s) return s;
    return (*writer)->finish();
}

}  // namespace sorvane
