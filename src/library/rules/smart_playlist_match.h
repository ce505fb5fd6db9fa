#pragma once
// Matching tracks against smart rules and smart playlists: the text matcher one pass shares, and
// the day numbers (whole days since 1970-01-01) the date rules count in.
#include <cstdint>
#include <optional>

#include "library/store/history.h"
#include "library/store/icu_collator.h"
#include "library/rules/smart_playlist.h"
#include "platform/calendar.h"

namespace sorvane {

// What every rule test of one pass shares: the "en_US" collator at primary strength (case and
// accents ignored; without ICU the plain search stands in) and the calendar of the zone that local
// days are counted in. Make one per listing pass, not one per track. Not for concurrent use.
class SmartRule::TextMatcher {
public:
    explicit TextMatcher(TimeZone zone = TimeZone::current());
    TextMatcher(const TextMatcher&) = delete;
    TextMatcher& operator=(const TextMatcher&) = delete;

    const ICUCollator& collator() const { return collator_; }
    const TimeZone& zone() const { return zone_; }

    // `SmartRule::localDay` in the matcher's zone, through its kept calendar.
    int64_t localDay(double date);
    // The first day an `inLast` count accepts, or none for a count that is not a finite whole
    // number within 64 bits once rounded. Kept for the last `now`, count and unit asked.
    std::optional<int64_t> inLastThreshold(double now, double count, Unit unit);

private:
    ICUCollator collator_;
    TimeZone zone_;
    ZoneCalendar calendar_;
    struct Threshold {
        double now;
        double count;
        Unit unit;
        std::optional<int64_t> day;
    };
    std::optional<Threshold> lastThreshold_;
};

}  // namespace sorvane
