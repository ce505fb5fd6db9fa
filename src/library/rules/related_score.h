#pragma once
// How well a candidate track goes with a reference track: thirteen item scores and their order
// (with the text, key and history helpers that condition matching shares), and a second closeness
// measure from the analyses alone for lists made without a condition.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/track_analysis.h"
#include "library/browse/track_record.h"

namespace sorvane {

class ZoneCalendar;

struct RelatedCandidate {
    TrackRecord record;  // record.id is the track's path key
    std::optional<TrackAnalysis> analysis;
};

// Starts of days (seconds since 2001) in the process's current time zone, for one ranking.
class DayStarts {
public:
    DayStarts();
    ~DayStarts();
    DayStarts(const DayStarts&) = delete;
    DayStarts& operator=(const DayStarts&) = delete;
    double start(double since2001);

private:
    std::unique_ptr<ZoneCalendar> calendar_;
};

struct CratelineRelatedScore {
    enum class Item { artist = 0, bpm = 1, color = 2, composer = 4, dateAdded = 5, genre = 7, history = 8,
                      key = 9, label = 10, matching = 11, rating = 13, remixer = 14, year = 15 };
    static constexpr Item allItems[] = {Item::artist, Item::bpm,     Item::color,    Item::composer, Item::dateAdded,
                                        Item::genre,  Item::history, Item::key,      Item::label,    Item::matching,
                                        Item::rating, Item::remixer, Item::year};
    static std::optional<Item> item(int64_t raw);

    struct Context {
        std::set<std::string> matching;       // path keys of the reference's matching partners
        std::map<std::string, int64_t> history;  // path key → distance from the reference, 1...5
        double now = 0;                       // seconds since 2001
    };
    struct Ranked {
        size_t index = 0;
        int64_t score = 0;
        bool operator==(const Ranked&) const = default;
    };
    struct Camelot {
        int number = 0;  // 1...12
        bool minor = false;
        bool operator==(const Camelot&) const = default;
    };
    static constexpr int64_t resultLimit = 1000;

    static int64_t score(Item item, const RelatedCandidate& reference, const RelatedCandidate& candidate,
                         const Context& context);
    // The day starts of `days` serve every date of one ranking.
    static int64_t score(Item item, const RelatedCandidate& reference, const RelatedCandidate& candidate,
                         const Context& context, DayStarts& days);
    static std::vector<Ranked> ordered(std::vector<Ranked> ranked, const std::vector<RelatedCandidate>& candidates,
                                       int64_t limit);
    static std::map<std::string, int64_t> historyDistances(const std::string& key,
                                                           const std::vector<std::vector<std::string>>& histories);

    static std::string searchForm(std::string_view text);
    static bool searchContains(std::string_view text, std::string_view word);
    // `text` already in search form.
    static bool formContains(const std::string& textForm, std::string_view word);

    static std::optional<Camelot> parseCamelot(std::string_view text);
    static std::optional<Camelot> camelot(const RelatedCandidate& candidate);
    static int64_t keyScore(Camelot reference, Camelot candidate);
    static bool keyMatches(int type, Camelot reference, Camelot candidate);
    static bool neighbours(int a, int b);

    static std::optional<int64_t> bpm100(const RelatedCandidate& candidate);
    static int64_t bpmScore(int64_t reference, int64_t candidate);
    static int64_t dateAddedScore(double days);
    static double dayStart(double since2001);
    static bool sameGenre(std::string_view a, std::string_view b);
    // Texts equal under canonical equivalence.
    static bool sameText(std::string_view a, std::string_view b);
};

struct RelatedTrackRanking {
    struct Pick {
        size_t index = 0;
        double score = 0;
        double bpmChange = 0;
        bool operator==(const Pick&) const = default;
    };
    static constexpr int64_t limit = 8;

    static std::vector<Pick> rank(const TrackAnalysis& reference,
                                  const std::vector<std::optional<TrackAnalysis>>& candidates,
                                  const std::set<size_t>& excluding, int64_t limit);
    // (score, bpmChange); none when either has no usable tempo.
    static std::optional<std::pair<double, double>> closeness(const TrackAnalysis& reference,
                                                              const TrackAnalysis& candidate);
};

}  // namespace sorvane
