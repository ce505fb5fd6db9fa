#include "platform/audio_format.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/ffmpeg_support.h"
#include "platform/regular_file.h"

namespace sorvane {

std::optional<AudioFormatFacts> audioFormatFacts(const std::filesystem::path& file) {
    if (!isReadableRegularFile(file)) return std::nullopt;
    ffmpeg::installLogBridge();
    AVFormatContext* fc = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int r = avformat_open_input(&fc, ("file:" + file.string()).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) return std::nullopt;
    std::optional<AudioFormatFacts> facts;
    if (avformat_find_stream_info(fc, nullptr) >= 0) {
        const int index = av_find_best_stream(fc, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const AVCodecParameters* par = fc->streams[index]->codecpar;
            AudioFormatFacts f;
            f.sampleRate = par->sample_rate;
            f.channels = par->ch_layout.nb_channels;
            f.bitsPerSample = par->bits_per_raw_sample > 0 ? par->bits_per_raw_sample : par->bits_per_coded_sample;
            if (f.bitsPerSample < 0) f.bitsPerSample = 0;
            facts = f;
        }
    }
    avformat_close_input(&fc);
    return facts;
}

}  // namespace sorvane
