#pragma once
// Which track the browser pre-listens to, and what a press, a click on the small waveform, a
// click on the artwork or a deck load means for it. Any thread; one short lock.
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace sorvane {

class PreviewDesk {
public:
    struct Action {
        enum class Kind { start, stop };
        Kind kind = Kind::stop;
        std::filesystem::path url;
        double seconds = 0;
        bool operator==(const Action&) const = default;
    };

    // The track already previewed stops; any other starts from its beginning.
    Action toggle(const std::filesystem::path& url);
    // Starts `url` at `fraction` (clamped to 0...1) of `duration`; at 0 s when either is unusable.
    Action clickWaveform(const std::filesystem::path& url, double fraction, double duration);
    // A click at `x` of a waveform `width` points wide: starts there, snapped to a cue within 6
    // points when cues are shown; a click at or past the end stops.
    Action clickWaveform(const std::filesystem::path& url, int x, int width, double duration,
                         const std::vector<double>& cues, bool showCues);
    // A deck load ends a running preview: the action that stops it, none when nothing previews.
    std::optional<Action> deckLoaded();
    // The preview played to its end or was stopped from outside.
    void ended();
    std::optional<std::filesystem::path> previewing() const;

private:
    mutable std::mutex lock_;
    std::optional<std::filesystem::path> url_;
};

// What a click on a row's artwork does to the preview.
namespace QuickPreview {
struct Click {
    enum class Kind { nothing, startFromBeginning, skip, stop };
    Kind kind = Kind::nothing;
    double toSeconds = 0;  // of `skip`
    bool operator==(const Click&) const = default;
};
// A missing file does nothing; another track starts from its beginning; the previewed one skips
// 30 s ahead, or stops when that would reach its end (or its length is unknown).
Click click(bool playable, bool previewingThisTrack, double position, double duration);
}  // namespace QuickPreview

}  // namespace sorvane
