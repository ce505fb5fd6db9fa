#include "audio/sampler/drum_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "audio/deck/beat_map.h"
#include "audio/deck/stem_set.h"
#include "audio/deck/track_buffer.h"

namespace sorvane {

namespace {
constexpr size_t drumCaptureNameBytes = 255;
constexpr size_t drumCaptureTitleCharacters = 80;

size_t drumCaptureSequenceBytes(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

int64_t drumCaptureFrame(double x) { return int64_t(std::clamp(std::round(x), -9.0e15, 9.0e15)); }
}  // namespace

namespace DrumCapture {

int nextLength(int after) {
    switch (after) {
    case 4: return 8;
    case 8: return 16;
    case 16: return 32;
    default: return 4;
    }
}

const char* rawValue(Source s) { return s == Source::drums ? "drums" : "original"; }

std::optional<Source> source(const std::string& raw) {
    if (raw == "drums") return Source::drums;
    if (raw == "original") return Source::original;
    return std::nullopt;
}

const char* description(Refusal r) {
    switch (r) {
    case Refusal::noTrack: return "no track on the deck";
    case Refusal::noGrid: return "the track has no beat grid";
    case Refusal::noStems: return "the track has no stems";
    case Refusal::stemsNotReady: return "the stems of that part of the track are not ready yet";
    case Refusal::tooShort: return "less than one beat left before the end of the track";
    }
    return "";
}

Grid Grid::constant(double bpm, double firstBeatSeconds, double sampleRate) {
    const double f0 = firstBeatSeconds * sampleRate;
    const double p = 60.0 / bpm * sampleRate;
    return {[f0, p](double x) { return (x - f0) / p; }, [f0, p](double b) { return f0 + b * p; }};
}

Grid Grid::map(Ref<BeatMap> map, double sampleRate) {
    return {[map, sampleRate](double x) { return map->beat(x / sampleRate); },
            [map, sampleRate](double b) { return sampleRate * map->time(b); }};
}

Result<Ref<DrumLoop>, Refusal> cut(const Ref<TrackBuffer>& track, const StemSet* stems, Source source,
                                   const Grid& grid, double from, int beats, std::optional<std::string> title) {
    if (!track) return fail(Refusal::noTrack);
    if (!std::isfinite(from)) return fail(Refusal::noTrack);
    const double g = grid.beat(std::max(from, 0.0));
    if (!std::isfinite(g)) return fail(Refusal::noGrid);
    int n = std::clamp(beats, 1, DrumLoop::maxBeats);
    for (;;) {
        const double end = grid.frame(g + n);
        if (!(end > double(track->frames()))) break;  // a NaN end is caught below
        if (n > 1) --n;
        else return fail(Refusal::tooShort);
    }
    const double o = grid.frame(g);
    if (!std::isfinite(o) || o < 0) return fail(Refusal::noGrid);
    std::vector<double> t(size_t(n) + 1);
    for (int k = 0; k <= n; ++k) t[size_t(k)] = grid.frame(g + k) - o;
    const double rounded = std::round(t[size_t(n)]);
    if (!(rounded > 0) || rounded > double(track->frames()) + 1) return fail(Refusal::noGrid);
    const int64_t length = int64_t(rounded);
    const int64_t start = drumCaptureFrame(o);

    std::vector<float> left(size_t(length), 0.0f), right(size_t(length), 0.0f);
    if (source == Source::original) {
        for (int64_t j = 0; j < length && start + j < track->frames(); ++j) {
            left[size_t(j)] = track->left()[start + j];
            right[size_t(j)] = track->right()[start + j];
        }
    } else {
        if (!stems || stems->track() != track.get()) return fail(Refusal::noStems);
        const int64_t last = std::min(stems->frames(), start + length) - 1;
        if (last < start) return fail(Refusal::stemsNotReady);
        const int64_t chunk = std::max<int64_t>(1, stems->chunkFrames());
        for (int64_t c = start / chunk; c <= last / chunk; ++c)
            if (c >= stems->chunkCount() || !stems->chunkReady(c)) return fail(Refusal::stemsNotReady);
        const int16_t* pl = stems->plane(StemKind::drums, false);
        const int16_t* pr = stems->plane(StemKind::drums, true);
        const float scale = stems->scale(StemKind::drums);
        for (int64_t j = 0; j < length && start + j < stems->frames(); ++j) {
            left[size_t(j)] = float(pl[start + j]) * scale;
            right[size_t(j)] = float(pr[start + j]) * scale;
        }
    }
    t[0] = 0;
    t[size_t(n)] = double(length);
    std::string name = title.value_or(track->title());
    name += source == Source::drums ? " drum capture" : " capture";
    Ref<DrumLoop> loop = DrumLoop::build(std::move(name), std::nullopt, track->sampleRate(), left, right, t);
    if (loop->invalidity()) return fail(Refusal::noGrid);
    return loop;
}

std::optional<std::filesystem::path> freeURL(const std::filesystem::path& folder, const std::string& title,
                                             Source source) {
    std::string base;
    size_t characters = 0;
    for (size_t at = 0; at < title.size() && characters < drumCaptureTitleCharacters;) {
        const auto lead = static_cast<unsigned char>(title[at]);
        const size_t n = std::min(drumCaptureSequenceBytes(lead), title.size() - at);
        if (lead < 0x20 || lead == 0x7F || lead == '/' || lead == ':' || lead == '\\') base += '-';
        else base.append(title, at, n);
        at += n;
        ++characters;
    }
    if (base.empty() || base == "." || base == "..") return std::nullopt;
    const std::string suffix = source == Source::drums ? "_drum_capture" : "_capture";
    for (int number = 1; number < 100000; ++number) {
        const std::string tail = suffix + " (" + std::to_string(number) + ").wav";
        // Cut the title at a character boundary so the whole name fits the file system.
        std::string head = base;
        while (head.size() + tail.size() > drumCaptureNameBytes) {
            size_t cut = head.size() - 1;
            while (cut > 0 && (static_cast<unsigned char>(head[cut]) & 0xC0) == 0x80) --cut;
            head.resize(cut);
        }
        const std::filesystem::path p = folder / (head + tail);
        // Claiming the name keeps a second capture from choosing it before the first is written.
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            ::close(fd);
            return p;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

Status<EncodeError> write(const DrumLoop& loop, const std::filesystem::path& to) {
    const int64_t f = loop.frames();
    const std::vector<float> left(loop.left() + 1, loop.left() + 1 + f);
    const std::vector<float> right(loop.right() + 1, loop.right() + 1 + f);
    return GrooveFactory::writeWAV(to, left, right, loop.sampleRate());
}

}  // namespace DrumCapture

Status<EncodeError> GrooveFactory::writeWAV(const std::filesystem::path& to, const std::vector<float>& left,
                                            const std::vector<float>& right, double sampleRate) {
    if (left.size() != right.size() || left.size() >= (uint64_t(1) << 32))
        return fail(EncodeError{EncodeError::Kind::settings, to.string(), "channels of unequal or too great length"});
    EncodeSettings settings;
    settings.format = AudioFileFormat::wav;
    settings.sampleRate = sampleRate;
    settings.channels = 2;
    settings.bits = 24;
    return encodeAudioFile(to, {left, right}, settings);
}

}  // namespace sorvane
