#include "platform/tag_reader.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <sys/stat.h>

#include <cstring>

#include "platform/ffmpeg_support.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

std::string utf8(const TagLib::String& s) { return s.to8Bit(true); }

std::vector<uint8_t> bytes(const TagLib::ByteVector& v) {
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(v.data()),
                                reinterpret_cast<const uint8_t*>(v.data()) + v.size());
}

MetadataItem textItem(std::string space, std::string key, std::string text) {
    MetadataItem i;
    i.space = std::move(space);
    i.key = std::move(key);
    i.text = std::move(text);
    return i;
}

// The common key of an item, as the platform's framework maps ID3 frames, MP4 atoms and Vorbis
// fields; empty when the item has none.
const char* commonKey(const std::string& space, const std::string& key) {
    static const struct {
        const char* space;
        const char* key;
        const char* common;
    } map[] = {
        {"id3", "TIT2", "title"},       {"id3", "TPE1", "artist"},       {"id3", "TALB", "albumName"},
        {"id3", "TCON", "type"},        {"id3", "APIC", "artwork"},      {"mp4", "\xC2\xA9nam", "title"},
        {"mp4", "\xC2\xA9" "ART", "artist"}, {"mp4", "\xC2\xA9" "alb", "albumName"},
        {"mp4", "\xC2\xA9gen", "type"}, {"mp4", "gnre", "type"},         {"mp4", "covr", "artwork"},
        {"xiph", "TITLE", "title"},     {"xiph", "ARTIST", "artist"},    {"xiph", "ALBUM", "albumName"},
        {"xiph", "GENRE", "type"},      {"xiph", "PICTURE", "artwork"},
    };
    for (const auto& m : map) {
        if (space == m.space && key == m.key) return m.common;
    }
    return "";
}

void addID3(const TagLib::ID3v2::Tag* tag, std::vector<MetadataItem>& items) {
    if (!tag) return;
    for (const TagLib::ID3v2::Frame* f : tag->frameList()) {
        const std::string id(f->frameID().data(), f->frameID().size());
        MetadataItem i;
        i.space = "id3";
        i.key = id;
        if (auto* pic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(f)) {
            i.data = bytes(pic->picture());
        } else if (auto* txxx = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(f)) {
            i.key = "TXXX:" + utf8(txxx->description());
            const auto fields = txxx->fieldList();
            i.text = fields.size() > 1 ? utf8(fields[1]) : std::string();
        } else if (auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(f)) {
            i.text = utf8(text->fieldList().toString("/"));
        } else if (auto* lyrics = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame*>(f)) {
            i.text = utf8(lyrics->text());
        } else {
            i.text = utf8(f->toString());
        }
        items.push_back(std::move(i));
    }
}

void addMP4(const TagLib::MP4::Tag* tag, std::vector<MetadataItem>& items) {
    if (!tag) return;
    const auto& map = tag->itemMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const std::string atom = utf8(it->first);
        const TagLib::MP4::Item& item = it->second;
        MetadataItem i;
        i.space = "mp4";
        i.key = atom;
        if (atom.rfind("----:", 0) == 0) {
            // Long-form item "----:mean:name".
            i.space = "itlk";
            std::string rest = atom.substr(5);
            const size_t colon = rest.find(':');
            if (colon != std::string::npos) rest = rest.substr(0, colon) + "." + rest.substr(colon + 1);
            i.key = rest;
        }
        // This TagLib keeps no item type: the atom tells what its value is.
        if (atom == "trkn" || atom == "disk") {
            const auto p = item.toIntPair();
            auto b16 = [](int v) {
                const unsigned u = v < 0 ? 0u : v > 0xFFFF ? 0xFFFFu : unsigned(v);
                return std::pair<uint8_t, uint8_t>(uint8_t(u >> 8), uint8_t(u & 0xFF));
            };
            const auto [th, tl] = b16(p.first);
            const auto [nh, nl] = b16(p.second);
            i.data = std::vector<uint8_t>{0, 0, th, tl, nh, nl, 0, 0};
        } else if (atom == "covr") {
            const auto list = item.toCoverArtList();
            if (!list.isEmpty()) i.data = bytes(list.front().data());
        } else if (atom == "tmpo" || atom == "cpil" || atom == "pgap" || atom == "rtng" || atom == "stik") {
            i.number = item.toInt();
        } else if (const auto list = item.toStringList(); !list.isEmpty()) {
            i.text = utf8(list.front());
        } else if (const auto data = item.toByteVectorList(); !data.isEmpty()) {
            i.data = bytes(data.front());
        }
        items.push_back(std::move(i));
    }
}

void addXiph(const TagLib::Ogg::XiphComment* tag, std::vector<MetadataItem>& items) {
    if (!tag) return;
    const auto& map = tag->fieldListMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        for (const auto& value : it->second) items.push_back(textItem("xiph", utf8(it->first.upper()), utf8(value)));
    }
}

}  // namespace

FileMetadata readMetadata(const fs::path& file) {
    FileMetadata out;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return out;
    TagLib::FileRef ref(file.c_str(), false);
    if (ref.isNull() || !ref.file()->isValid()) return out;
    out.opened = true;
    TagLib::File* f = ref.file();
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(f)) {
        addID3(mpeg->ID3v2Tag(false), out.items);
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(f)) {
        addMP4(mp4->tag(), out.items);
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(f)) {
        addID3(wav->ID3v2Tag(), out.items);
    } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(f)) {
        addID3(aiff->tag(), out.items);
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(f)) {
        addID3(flac->ID3v2Tag(false), out.items);
        addXiph(flac->xiphComment(false), out.items);
        const auto pictures = flac->pictureList();
        if (!pictures.isEmpty()) {
            MetadataItem i;
            i.space = "xiph";
            i.key = "PICTURE";
            i.data = bytes(pictures.front()->data());
            out.items.push_back(std::move(i));
        }
    } else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(f)) {
        addXiph(vorbis->tag(), out.items);
    }
    for (const auto& i : out.items) {
        const char* key = commonKey(i.space, i.key);
        if (*key == '\0') continue;
        MetadataItem c = i;
        c.space = "common";
        c.key = key;
        out.common.push_back(std::move(c));
    }
    return out;
}

AudioStreamFacts readAudioStreamFacts(const fs::path& file) {
    AudioStreamFacts out;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return out;
    ffmpeg::installLogBridge();
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, file.c_str(), nullptr, nullptr) < 0) return out;
    struct Close {
        AVFormatContext*& c;
        ~Close() { avformat_close_input(&c); }
    } close{ctx};
    int stream = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVCodecParameters* par = stream >= 0 ? ctx->streams[stream]->codecpar : nullptr;
    // Most containers tell the stream's facts in their header; only when they do not is the
    // stream probed, which reads (and for compressed audio, decodes) its first packets.
    if (!par || par->sample_rate <= 0 || (par->bit_rate <= 0 && ctx->bit_rate <= 0)) {
        if (avformat_find_stream_info(ctx, nullptr) < 0 && !par) return out;
        stream = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (stream < 0) return out;
        par = ctx->streams[stream]->codecpar;
    }
    out.opened = true;
    if (par->sample_rate > 0) out.sampleRate = double(par->sample_rate);
    if (par->bit_rate > 0) out.bitRate = par->bit_rate;
    else if (ctx->bit_rate > 0) out.bitRate = ctx->bit_rate;
    if (par->bits_per_raw_sample > 0) out.sourceBits = par->bits_per_raw_sample;
    else if (par->bits_per_coded_sample > 0 && par->codec_id != AV_CODEC_ID_MP3) out.sourceBits = par->bits_per_coded_sample;
    out.channels = par->ch_layout.nb_channels;
    out.bitsPerChannel = par->bits_per_coded_sample > 0 ? par->bits_per_coded_sample : par->bits_per_raw_sample;
    return out;
}

}  // namespace sorvane
