#pragma once
// The Gregorian calendar in a time zone (ICU): civil dates and zone offsets of moments.
#include <cstdint>
#include <memory>
#include <string>

namespace sorvane {

struct CivilDate {
    int32_t year = 0;  // astronomical numbering: 1 BC is 0
    int32_t month = 0;  // 1 to 12
    int32_t day = 0;    // 1 to 31
    bool operator==(const CivilDate&) const = default;
};

// One calendar for many look-ups in the same zone. `zoneID` is an ICU/IANA identifier; empty means
// the zone that is current for the process. Not for concurrent use.
class ZoneCalendar {
public:
    explicit ZoneCalendar(const std::string& zoneID);
    ~ZoneCalendar();
    ZoneCalendar(const ZoneCalendar&) = delete;
    ZoneCalendar& operator=(const ZoneCalendar&) = delete;

    // The date of a moment (seconds since 1970 UTC); moments beyond the calendar's reach are held at
    // its nearest one. Without a calendar, all components are 0.
    CivilDate date(double unixSeconds);
    // The zone's offset from UTC at that moment, daylight saving included, in seconds.
    int64_t offsetSeconds(double unixSeconds);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Days since 1970-01-01 of a proleptic Gregorian date (month 1...12), in any time zone.
constexpr int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace sorvane
