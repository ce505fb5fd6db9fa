#include "library/store/history.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <unicode/ucal.h>
#include <unicode/ustring.h>

#include "platform/json.h"
#include "platform/unicode.h"

namespace sorvane {

std::string History::dayString(double date, const TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::u16string zoneID = toUTF16(zone.identifier);
    UCalendar* cal = ucal_open(zone.identifier.empty() ? nullptr : reinterpret_cast<const UChar*>(zoneID.c_str()),
                               zone.identifier.empty() ? 0 : int32_t(zoneID.size()), "en_US@calendar=gregorian",
                               UCAL_GREGORIAN, &status);
    int year = 2001, month = 1, day = 1;
    if (U_SUCCESS(status) && cal != nullptr) {
        // A date too far out for the calendar is held at its nearest representable moment.
        double ms = unixSecondsFromReference(std::isfinite(date) ? date : 0.0) * 1000.0;
        ms = std::clamp(ms, -1.0e16, 1.0e16);
        ucal_setMillis(cal, ms, &status);
        const int32_t era = ucal_get(cal, UCAL_ERA, &status);
        year = ucal_get(cal, UCAL_YEAR, &status);
        if (era == 0) year = 1 - year;  // BC years, astronomically numbered
        month = ucal_get(cal, UCAL_MONTH, &status) + 1;
        day = ucal_get(cal, UCAL_DATE, &status);
    }
    if (cal != nullptr) ucal_close(cal);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

}  // namespace sorvane
