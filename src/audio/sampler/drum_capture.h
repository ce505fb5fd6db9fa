#pragma once
// Cutting a drum loop of a chosen number of beats out of the track a deck plays, from where the
// deck is, out of the drum stem or the original audio; and naming and writing its WAV file. No
// state: every capture reads the deck's published snapshot and the decoded track. Any thread
// but the render thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "audio/sampler/drum_loop.h"
#include "platform/audio_encoder.h"
#include "platform/result.h"

namespace sorvane {

class BeatMap;
class StemSet;
class TrackBuffer;

namespace DrumCapture {

inline constexpr int lengths[] = {4, 8, 16, 32};
// 4 → 8 → 16 → 32, anything else → 4.
int nextLength(int after);

enum class Source { drums, original };
const char* rawValue(Source s);
std::optional<Source> source(const std::string& raw);

enum class Refusal { noTrack, noGrid, noStems, stemsNotReady, tooShort };
const char* description(Refusal r);

// A track's beat grid: frame position → fractional beat, and back.
struct Grid {
    std::function<double(double)> beat;
    std::function<double(double)> frame;
    static Grid constant(double bpm, double firstBeatSeconds, double sampleRate);
    static Grid map(Ref<BeatMap> map, double sampleRate);
};

// The loop of `beats` (1 ... 32, fewer when the track ends sooner) from frame `from`.
Result<Ref<DrumLoop>, Refusal> cut(const Ref<TrackBuffer>& track, const StemSet* stems, Source source,
                                   const Grid& grid, double from, int beats,
                                   std::optional<std::string> title = std::nullopt);

// A file in the folder that no other capture has: "<title>_drum_capture (N).wav" (or "_capture")
// with the first free N. Path separators, ":" and control characters become "-", the name stays
// within the file system's 255 bytes, and the file is claimed (created empty) so that two
// captures never write to one name. None for a title that names nothing ("", ".", "..") or a
// folder where no file can be made.
std::optional<std::filesystem::path> freeURL(const std::filesystem::path& folder, const std::string& title,
                                             Source source);
// Writes the loop's frames as stereo 24-bit PCM at its rate.
Status<EncodeError> write(const DrumLoop& loop, const std::filesystem::path& to);

}  // namespace DrumCapture

namespace GrooveFactory {
// Stereo 24-bit integer PCM WAV; the file appears only once it is complete.
Status<EncodeError> writeWAV(const std::filesystem::path& to, const std::vector<float>& left,
                             const std::vector<float>& right, double sampleRate);
}  // namespace GrooveFactory

}  // namespace sorvane
