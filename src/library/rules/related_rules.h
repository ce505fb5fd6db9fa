#pragma once
// Related-track rules: the reference track, the preset conditions, which criteria apply, whether
// a candidate meets a criterion, and the ranking of a library by a condition. Also the flattened
// tree of condition folders and the decision behind the matching-pair button.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/rules/related_condition.h"
#include "library/rules/related_reference.h"
#include "library/rules/related_score.h"

namespace sorvane {

struct RelatedConditions {
    struct Deck {
        int deck = 0;  // from 1
        std::optional<std::filesystem::path> url;
        bool isMaster = false;
        bool playing = false;
    };
    struct Pick {
        size_t index = 0;
        int64_t score = 0;
        std::optional<double> bpmChange;  // a fraction: 0.05 is 5 % faster
        bool operator==(const Pick&) const = default;
    };
    using Range = std::pair<int64_t, int64_t>;  // closed
    static constexpr int64_t limit = 1000;

    static std::optional<std::filesystem::path> referenceURL(const RelatedReference& reference,
                                                             const std::optional<std::filesystem::path>& listSelection,
                                                             const std::vector<Deck>& decks);
    static std::vector<RelatedCondition> presets(const std::string& bpmKey, const std::string& genreRecent,
                                                 const std::string& artist);
    static bool applies(const RelatedCriterion& criterion, const RelatedCandidate& reference);
    static bool matches(const RelatedCriterion& criterion, const RelatedCandidate& reference,
                        const RelatedCandidate& candidate, const std::set<std::string>& matching, double now,
                        const std::map<std::string, int64_t>& history);
    static std::vector<Range> bpmRanges(int64_t reference, int64_t percent, bool doubleHalf);
    static std::vector<Pick> rank(const RelatedCondition& condition, const RelatedCandidate& reference,
                                  const std::vector<RelatedCandidate>& candidates, const std::set<size_t>& excluding,
                                  const std::set<std::string>& matching,
                                  const std::optional<CratelineRelatedScore::Context>& context, int64_t limit);
    static std::optional<double> bpmChange(const RelatedCandidate& reference, const RelatedCandidate& candidate);
};

struct RelatedTree {
    struct Entry {
        enum class Kind { folder, condition };
        Kind kind = Kind::condition;
        std::string id;
        std::string name;
        int depth = 0;
        bool operator==(const Entry&) const = default;
    };
    static std::vector<Entry> entries(const std::vector<RelatedFolder>& folders,
                                      const std::vector<RelatedCondition>& conditions);
    // The folder and every folder below it.
    static std::set<std::string> subtree(const std::string& id, const std::vector<RelatedFolder>& folders);
};

struct MatchingRegistration {
    enum class Kind { toggle, needsDecks1And2, sameTrack };
    Kind kind = Kind::needsDecks1And2;
    std::filesystem::path deck1, deck2;  // with `toggle`
    bool registered = false;             // with `toggle`

    bool operator==(const MatchingRegistration&) const = default;
    // `sameTrack` when both decks hold one file (a track cannot pair with itself).
    static MatchingRegistration decide(
        const std::optional<std::filesystem::path>& deck1, const std::optional<std::filesystem::path>& deck2,
        const std::function<bool(const std::filesystem::path&, const std::filesystem::path&)>& isRegistered);
};

}  // namespace sorvane
