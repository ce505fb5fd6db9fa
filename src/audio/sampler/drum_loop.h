#pragma once
// One short stereo drum loop of 1 to 32 beats with its own beat table, built once on any thread
// and never changed afterwards. The render thread reads its padded buffers and table without
// locks; the main side reads its title, tempo and outline. It is cut from a track with a beat
// grid, captured from a deck, or synthesised from a factory pattern.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/engine/ref_counted.h"
#include "platform/result.h"

namespace sorvane {

class TrackBuffer;

class DrumLoop : public RefCounted {
public:
    static constexpr int maxBeats = 32;
    static constexpr int overviewCount = 96;

    enum class Refusal { noGrid, tooShort, notFinite, badGrid };
    static const char* description(Refusal r);

    // Cuts a loop out of source audio along its beat grid (positions in frames, any order).
    static Result<Ref<DrumLoop>, Refusal> make(const std::string& title, std::optional<std::filesystem::path> url,
                                               double sampleRate, const float* left, const float* right,
                                               int64_t frames, std::vector<double> gridBeats);
    // The same from a decoded track and the beat times (seconds) of its grid; the track's title
    // when none is given.
    static Result<Ref<DrumLoop>, Refusal> make(const TrackBuffer& track, const std::vector<double>& beatTimes,
                                               std::optional<std::string> title = std::nullopt);
    // Takes the samples unpadded and the beat table as they are; never fails and checks nothing
    // (`invalidity` reports an inconsistent loop).
    static Ref<DrumLoop> build(std::string title, std::optional<std::filesystem::path> url, double sampleRate,
                               const std::vector<float>& left, const std::vector<float>& right,
                               const std::vector<double>& table);

    uint64_t id() const { return id_; }
    const std::string& title() const { return title_; }
    const std::optional<std::filesystem::path>& url() const { return url_; }
    double sampleRate() const { return sampleRate_; }
    int beats() const { return beats_; }
    int64_t frames() const { return frames_; }
    double bpm() const { return bpm_; }
    const std::array<float, overviewCount>& overview() const { return overview_; }
    // Padded: index i + 1 holds sample i; index 0 the last sample; frames + 1 ... frames + 3 the
    // first three (cyclically), so a four-point read at any whole position needs no wrap.
    const float* left() const { return left_.get(); }
    const float* right() const { return right_.get(); }
    // beats + 1 entries: the frame where each beat starts; the last is `frames`.
    const double* table() const { return table_.get(); }
    std::vector<double> beatFrames() const { return {table_.get(), table_.get() + beats_ + 1}; }
    // None for a consistent loop, else the first inconsistency found.
    std::optional<std::string> invalidity() const;

private:
    DrumLoop() = default;
    ~DrumLoop() override = default;

    uint64_t id_ = 0;
    std::string title_;
    std::optional<std::filesystem::path> url_;
    double sampleRate_ = 0;
    int beats_ = 1;
    int64_t frames_ = 1;
    double bpm_ = 0;
    std::array<float, overviewCount> overview_{};
    std::unique_ptr<float[]> left_, right_;
    std::unique_ptr<double[]> table_;
};

}  // namespace sorvane
