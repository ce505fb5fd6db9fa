#pragma once
// Play histories: one record per local calendar day with at least one play.
#include <string>
#include <vector>

namespace sorvane {

// A time zone by ICU/IANA identifier ("UTC", "Europe/Berlin", "GMT+01:00"); empty means the
// system's current zone.
struct TimeZone {
    std::string identifier;
    static TimeZone current() { return {}; }
    static TimeZone utc() { return {"UTC"}; }
    bool operator==(const TimeZone&) const = default;
};

struct HistoryEntry {
    std::string trackID;
    double playedAt = 0;  // seconds since 2001-01-01 UTC
    bool operator==(const HistoryEntry&) const = default;
};

struct History {
    std::string day;  // "yyyy-MM-dd"
    std::vector<HistoryEntry> entries;

    bool operator==(const History&) const = default;

    const std::string& id() const { return day; }
    std::string name() const { return "HISTORY " + day; }
    std::string year() const { return day.substr(0, 4); }
    std::string month() const { return day.substr(0, 7); }

    // The Gregorian calendar day of a moment (seconds since 2001) in a zone, "%04d-%02d-%02d".
    static std::string dayString(double date, const TimeZone& zone);
};

}  // namespace sorvane
