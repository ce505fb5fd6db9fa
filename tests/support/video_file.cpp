#include "support/video_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace sorvane::test {

namespace {

void check(int r, const char* what) {
    if (r < 0) {
        char buf[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(r, buf, sizeof buf);
        throw std::runtime_error(std::string(what) + ": " + buf);
    }
}

struct Output {
    AVFormatContext* oc = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Output() {
        if (oc && oc->pb) avio_closep(&oc->pb);
        avformat_free_context(oc);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    void drain(AVCodecContext* cc, AVStream* st) {
        for (;;) {
            int r = avcodec_receive_packet(cc, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            check(r, "encode");
            av_packet_rescale_ts(packet, cc->time_base, st->time_base);
            packet->stream_index = st->index;
            check(av_interleaved_write_frame(oc, packet), "write");
        }
    }
};

}  // namespace

void writeVideoFile(const std::filesystem::path& path, const Stereo* audio, double seconds) {
    const bool mov = path.extension() == ".mov";
    Output o;
    check(avformat_alloc_output_context2(&o.oc, nullptr, mov ? "mov" : "mp4", nullptr), "muxer");
    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!vcodec) throw std::runtime_error("no mpeg4 encoder");
    o.videoStream = avformat_new_stream(o.oc, nullptr);
    o.video = avcodec_alloc_context3(vcodec);
    o.video->width = 64;
    o.video->height = 48;
    o.video->pix_fmt = AV_PIX_FMT_YUV420P;
    o.video->time_base = AVRational{1, 10};
    o.video->framerate = AVRational{10, 1};
    o.video->gop_size = 10;
    if (o.oc->oformat->flags & AVFMT_GLOBALHEADER) o.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(o.video, vcodec, nullptr), "open video encoder");
    check(avcodec_parameters_from_context(o.videoStream->codecpar, o.video), "video parameters");
    o.videoStream->time_base = o.video->time_base;

    const AVCodec* acodec = nullptr;
    if (audio) {
        acodec = avcodec_find_encoder(mov ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_AAC);
        if (!acodec) throw std::runtime_error("no audio encoder");
        o.audioStream = avformat_new_stream(o.oc, nullptr);
        o.audio = avcodec_alloc_context3(acodec);
        o.audio->sample_fmt = mov ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
        o.audio->sample_rate = int(audio->sampleRate);
        av_channel_layout_default(&o.audio->ch_layout, 2);
        o.audio->time_base = AVRational{1, int(audio->sampleRate)};
        o.audio->bit_rate = 192000;
        if (o.oc->oformat->flags & AVFMT_GLOBALHEADER) o.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(o.audio, acodec, nullptr), "open audio encoder");
        check(avcodec_parameters_from_context(o.audioStream->codecpar, o.audio), "audio parameters");
        o.audioStream->time_base = o.audio->time_base;
    }
    check(avio_open(&o.oc->pb, path.c_str(), AVIO_FLAG_WRITE), "open file");
    check(avformat_write_header(o.oc, nullptr), "header");
    o.frame = av_frame_alloc();
    o.packet = av_packet_alloc();

    const int videoFrames = std::max(1, int(std::lround(seconds * 10)));
    for (int i = 0; i < videoFrames; ++i) {
        av_frame_unref(o.frame);
        o.frame->format = AV_PIX_FMT_YUV420P;
        o.frame->width = 64;
        o.frame->height = 48;
        check(av_frame_get_buffer(o.frame, 0), "video frame");
        for (int p = 0; p < 3; ++p) {
            const int h = p == 0 ? 48 : 24;
            for (int y = 0; y < h; ++y) std::fill_n(o.frame->data[p] + y * o.frame->linesize[p], o.frame->linesize[p], uint8_t(16 + 8 * i % 200));
        }
        o.frame->pts = i;
        check(avcodec_send_frame(o.video, o.frame), "send video");
        o.drain(o.video, o.videoStream);
    }
    check(avcodec_send_frame(o.video, nullptr), "flush video");
    o.drain(o.video, o.videoStream);

    if (audio) {
        const int chunk = o.audio->frame_size > 0 ? o.audio->frame_size : 1024;
        const size_t frames = audio->frames();
        for (size_t at = 0; at < frames; at += size_t(chunk)) {
            const int n = int(std::min(frames - at, size_t(chunk)));
            av_frame_unref(o.frame);
            o.frame->format = o.audio->sample_fmt;
            o.frame->sample_rate = o.audio->sample_rate;
            o.frame->nb_samples = n;
            check(av_channel_layout_copy(&o.frame->ch_layout, &o.audio->ch_layout), "layout");
            check(av_frame_get_buffer(o.frame, 0), "audio frame");
            for (int i = 0; i < n; ++i) {
                const float l = audio->left[at + size_t(i)], r = audio->right[at + size_t(i)];
                if (mov) {
                    auto* out = reinterpret_cast<int16_t*>(o.frame->data[0]);
                    out[2 * i] = int16_t(std::lrint(std::clamp(l, -1.0f, 1.0f) * 32767.0f));
                    out[2 * i + 1] = int16_t(std::lrint(std::clamp(r, -1.0f, 1.0f) * 32767.0f));
                } else {
                    reinterpret_cast<float*>(o.frame->extended_data[0])[i] = l;
                    reinterpret_cast<float*>(o.frame->extended_data[1])[i] = r;
                }
            }
            o.frame->pts = int64_t(at);
            check(avcodec_send_frame(o.audio, o.frame), "send audio");
            o.drain(o.audio, o.audioStream);
        }
        check(avcodec_send_frame(o.audio, nullptr), "flush audio");
        o.drain(o.audio, o.audioStream);
    }
    check(av_write_trailer(o.oc), "trailer");
}

}  // namespace sorvane::test
