#pragma once
// Cue points the system places by itself on a track that has none yet: at the first downbeat, at
// phrase starts or cue-point model points (automatic mode) or every few bars (manual mode), as hot
// or memory cues by the user's settings; and the small rules of the settings page.
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/grid_state.h"
#include "analysis/phrase.h"
#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

class Defaults;

struct IntelligentCueSettings {
    // `automatic` is stored as "auto" (auto is a C++ keyword).
    enum class Mode { automatic, manual };
    enum class CueType { hot, memory };

    bool setDuringAnalysis = false;
    Mode mode = Mode::manual;
    CueType cueType = CueType::hot;
    int hotCueCount = 4;
    int memoryCueCount = 4;
    bool setAtFirstBar = true;
    std::optional<int> repeatBars;  // manual mode: a cue every this many bars
    bool prohibitOverwriting = true;
    bool addComment = true;

    static constexpr int maxHotCues = 16;
    static constexpr int maxMemoryCues = 16;
    static constexpr int limitMin = 4;  // the count choices are limitMin…limitMax
    static constexpr int limitMax = 16;
    static constexpr std::array<int, 3> repeatChoices = {4, 8, 16};
    static constexpr int overwriteCueDefault = 0;
    static constexpr int writeCommentDefault = 1;
    static constexpr const char* defaultsKey = "intelligentCueSettings2";

    static IntelligentCueSettings djDefaults();
    static IntelligentCueSettings cratelineDefaults();

    // Integer flags of the settings page: overwriteCue 0 prohibits overwriting; writeComment
    // other than 0 adds comments.
    static bool prohibitOverwritingFromFlag(int overwriteCue) { return overwriteCue == 0; }
    static int overwriteCueFlag(bool prohibitOverwriting) { return prohibitOverwriting ? 0 : 1; }
    static bool addCommentFromFlag(int writeComment) { return writeComment != 0; }

    static const char* toString(Mode mode);        // "auto", "manual"
    static const char* toString(CueType cueType);  // "hot", "memory"
    static std::optional<Mode> parseMode(std::string_view text);
    static std::optional<CueType> parseCueType(std::string_view text);

    // Every key required except "repeatBars"; texts outside the enumerations fail.
    Json toJson() const;
    static Result<IntelligentCueSettings, JsonError> fromJson(const Json& object);

    // The settings kept as JSON data under `defaultsKey`; djDefaults when missing or unreadable.
    static IntelligentCueSettings load(const Defaults& defaults);
    void save(Defaults& defaults) const;

    bool operator==(const IntelligentCueSettings&) const = default;
};

struct IntelligentCue {
    struct Point {
        double seconds = 0;
        std::optional<Phrase::Kind> phrase;  // the kind of the phrase that starts here
        bool operator==(const Point&) const = default;
    };
    struct HotCuePick {
        int slot = 0;
        Point point;
        bool operator==(const HotCuePick&) const = default;
    };
    struct Result {
        std::vector<HotCuePick> hotCues;  // by position
        std::vector<Point> memoryCues;    // by position
        bool operator==(const Result&) const = default;
    };

    // The localisation key of a hot cue's comment for a phrase kind: "phrase.kind." + its text.
    static std::string commentKey(Phrase::Kind kind) { return std::string("phrase.kind.") + Phrase::toString(kind); }

    // Never fails: an absent or invalid grid or a duration that is not positive gives nothing.
    // `existingHot` maps slots to positions; `modelPoints` are a cue-point model's points in
    // priority order, when the model could run.
    static Result create(const std::optional<GridState>& grid, double duration, const std::vector<Phrase>& phrases,
                         const IntelligentCueSettings& settings, const std::map<int, double>& existingHot,
                         const std::vector<double>& existingMemory,
                         const std::optional<std::vector<Point>>& modelPoints);
    // Selection of candidate points in priority order.
    static Result pick(const std::vector<Point>& candidates, const GridState& grid,
                       const IntelligentCueSettings& settings, const std::map<int, double>& existingHot,
                       const std::vector<double>& existingMemory);

    // The cue-point model is outside software; it is reached through a provider that is absent
    // unless one is installed. The provider gives none when the model cannot run for a track.
    using ModelPointProvider =
        std::function<std::optional<std::vector<Point>>(const std::filesystem::path& audioFile, const GridState& grid)>;
    static void setModelPointProvider(ModelPointProvider provider);  // an empty function removes it
    // Model points for a load: only with a provider, without edited phrases and in automatic mode.
    static std::optional<std::vector<Point>> modelPoints(const std::filesystem::path& audioFile, const GridState& grid,
                                                         bool hasEditedPhrases, const IntelligentCueSettings& settings);
};

// Rules of the intelligent cue settings page.
struct IntelligentCuePage {
    static constexpr int defaultRepeatBars = 8;
    static constexpr const char* repeatBarsDefaultsKey = "oujsoubzfeeGxhAjtcxbWpui59BR";

    static bool overwriteCue(bool prohibitOverwriting) { return !prohibitOverwriting; }
    static bool prohibitOverwriting(bool overwriteCue) { return !overwriteCue; }
    // True when overwriting is prohibited now and the change would allow it: ask first.
    static bool asksBeforeChange(bool prohibitNow, bool to) { return prohibitNow && !to; }
    static void choose(IntelligentCueSettings::Mode mode, IntelligentCueSettings& settings);
    static bool repeatEnabled(const IntelligentCueSettings& s) { return s.mode == IntelligentCueSettings::Mode::manual; }
    static bool repeatBarsEnabled(const IntelligentCueSettings& s) { return s.repeatBars.has_value(); }
    static void setRepeat(bool on, int bars, IntelligentCueSettings& settings);
    static void setRepeatBars(int bars, IntelligentCueSettings& settings);
    static void setLimit(int count, IntelligentCueSettings::CueType type, IntelligentCueSettings& settings);
};

}  // namespace sorvane
