#include "audio/sampler/sequence_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "audio/engine/mix_engine.h"
#include "platform/hashing.h"

namespace sorvane {

namespace {
// Rounds halves away from zero, as the frame positions of a pattern are counted.
int64_t patternRoundFrames(double x) { return int64_t(std::round(x)); }
}  // namespace

std::string SequencePattern::title() const {
    char text[64];
    const double shown = std::isfinite(bpm) ? std::clamp(bpm, -1e9, 1e9) : 0.0;
    std::snprintf(text, sizeof text, "PATTERN %lld(%.2f)", static_cast<long long>(index + 1), shown);
    return text;
}

double SequencePattern::seconds() const { return bpm > 0 && std::isfinite(bpm) ? lengthBeats * 60 / bpm : 0; }

std::optional<SequencePattern::Audio> SequencePattern::render(double sampleRate, int64_t tail,
                                                              const SlotLookup& slot) const {
    if (!(bpm > 0) || !std::isfinite(bpm) || !(lengthBeats > 0) || !std::isfinite(lengthBeats) ||
        lengthBeats > maxLengthBeats || hits.empty() || !(sampleRate > 0) || !std::isfinite(sampleRate))
        return std::nullopt;
    const double loopFrames = std::round(lengthBeats * 60 / bpm * sampleRate);
    const double limit = std::floor(sampleRate * maxSeconds);
    if (!(loopFrames >= 1) || !(loopFrames < limit)) return std::nullopt;
    const int64_t n = int64_t(loopFrames);
    Audio out;
    out.left.assign(size_t(n), 0.0f);
    out.right.assign(size_t(n), 0.0f);
    const double framesPerBeat = sampleRate * (60 / bpm);

    for (int64_t p = 0; p < 16; ++p) {
        if ((muteMask >> p) & 1) continue;
        std::vector<int64_t> starts;
        for (const Hit& h : hits) {
            if (h.position != p || !std::isfinite(h.beat) || h.beat < 0 || h.beat >= lengthBeats) continue;
            const int64_t g = patternRoundFrames(framesPerBeat * h.beat) % n;
            starts.push_back(g < 0 ? g + n : g);
        }
        if (starts.empty() || !slot) continue;
        const auto given = slot(bank * 16 + p);
        if (!given || !given->track) continue;
        std::sort(starts.begin(), starts.end());
        const TrackBuffer& t = *given->track;
        const int64_t frames = t.frames();
        const float* L = t.left();
        const float* R = t.right();
        const double g = std::isfinite(given->gainDB) ? std::clamp(double(given->gainDB), -24.0, 12.0) : 0.0;
        const double A = std::pow(10.0, g / 20);
        double s0 = t.sampleRate() * given->startSeconds;
        if (!(s0 > 0) || !std::isfinite(given->startSeconds)) s0 = 0;
        s0 = frames <= 1 ? 0 : std::min(s0, double(frames - 1));
        const double step = t.sampleRate() / sampleRate;
        if (!(step > 0) || !std::isfinite(step)) continue;
        for (size_t j = 0; j < starts.size(); ++j) {
            const int64_t G = starts[j];
            const int64_t H = j + 1 < starts.size() ? starts[j + 1] : starts[0] + n;
            const int64_t len = std::max<int64_t>(H - G, 1);
            if (!(s0 < double(frames - 1))) continue;
            double pos = s0;
            for (int64_t k = 1; k <= len + fadeOutFrames; ++k) {
                const int64_t i = int64_t(pos);
                const int64_t i1 = std::min(i + 1, frames - 1);
                const double f = pos - double(i);
                const double l = L[i] + (L[i1] - L[i]) * f;
                const double r = R[i] + (R[i1] - R[i]) * f;
                double gain = A * std::min(1.0, double(k) / fadeInFrames);
                if (k > len) gain *= double(len + fadeOutFrames + 1 - k) / fadeOutFrames;
                const size_t at = size_t((G + k - 1) % n);
                out.left[at] += float(l * gain);
                out.right[at] += float(r * gain);
                pos += step;
                if (!(pos < double(frames - 1))) break;
            }
        }
    }
    for (auto* channel : {&out.left, &out.right})
        for (float& x : *channel)
            if (!std::isfinite(x)) x = 0;
    if (tail > 0) {
        out.left.resize(out.left.size() + size_t(tail), 0.0f);
        out.right.resize(out.right.size() + size_t(tail), 0.0f);
    }
    return out;
}

std::string SequencePattern::stamp(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "0000-00-00 00.00.00";
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

Result<std::filesystem::path, std::error_code> SequencePattern::claimFile(const std::filesystem::path& folder,
                                                                          std::chrono::system_clock::time_point at) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail(ec);
    const std::string base = stamp(at);
    std::string name = title();
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), ':', '-');
    name += ".wav";
    for (int i = 1; i <= 999; ++i) {
        const fs::path sub = folder / (i == 1 ? base : base + " " + std::to_string(i));
        std::error_code made;
        if (fs::create_directory(sub, made) && !made) return sub / name;
        std::error_code exists;
        if (!fs::exists(fs::symlink_status(sub, exists))) {
            if (!made) made = std::make_error_code(std::errc::io_error);
            return fail(made);
        }
    }
    const fs::path sub = folder / makeUUID();
    std::error_code made;
    if (fs::create_directory(sub, made) && !made) return sub / name;
    if (!made) made = std::make_error_code(std::errc::file_exists);
    return fail(made);
}

std::optional<SequencePattern::AfterLoad> SequencePattern::afterLoad(int deck, double beats, bool autoPlay) {
    if (!autoPlay || !(beats > 0) || !std::isfinite(beats)) return std::nullopt;
    return AfterLoad([deck, beats](MixEngine& engine) {
        if (!engine.snapshot(deck).playing) engine.send(EngineCommand::deckOnly(CommandKind::playPause, deck));
        engine.send(EngineCommand::deckDouble(CommandKind::beatLoop, deck, beats));
    });
}

}  // namespace sorvane
