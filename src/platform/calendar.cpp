#include "platform/calendar.h"

#include <algorithm>
#include <cmath>

#include <unicode/ucal.h>

#include "platform/unicode.h"

namespace sorvane {

struct ZoneCalendar::Impl {
    UCalendar* cal = nullptr;

    bool set(double unixSeconds) {
        if (cal == nullptr) return false;
        UErrorCode status = U_ZERO_ERROR;
        double ms = std::isfinite(unixSeconds) ? unixSeconds * 1000.0 : 0.0;
        ms = std::clamp(ms, -1.0e16, 1.0e16);
        ucal_setMillis(cal, ms, &status);
        return U_SUCCESS(status);
    }
};

ZoneCalendar::ZoneCalendar(const std::string& zoneID) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    const std::u16string zone = toUTF16(zoneID);
    impl_->cal = ucal_open(zoneID.empty() ? nullptr : reinterpret_cast<const UChar*>(zone.c_str()),
                           zoneID.empty() ? 0 : int32_t(zone.size()), "en_US@calendar=gregorian", UCAL_GREGORIAN,
                           &status);
    if (U_FAILURE(status) && impl_->cal != nullptr) {
        ucal_close(impl_->cal);
        impl_->cal = nullptr;
    }
    // Proleptic Gregorian throughout, as the day numbers of the library files count.
    if (impl_->cal != nullptr) ucal_setGregorianChange(impl_->cal, -1.0e16, &status);
}

ZoneCalendar::~ZoneCalendar() {
    if (impl_->cal != nullptr) ucal_close(impl_->cal);
}

CivilDate ZoneCalendar::date(double unixSeconds) {
    if (!impl_->set(unixSeconds)) return {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t era = ucal_get(impl_->cal, UCAL_ERA, &status);
    int32_t year = ucal_get(impl_->cal, UCAL_YEAR, &status);
    if (era == 0) year = 1 - year;
    const int32_t month = ucal_get(impl_->cal, UCAL_MONTH, &status) + 1;
    const int32_t day = ucal_get(impl_->cal, UCAL_DATE, &status);
    if (U_FAILURE(status)) return {};
    return {year, month, day};
}

int64_t ZoneCalendar::offsetSeconds(double unixSeconds) {
    if (!impl_->set(unixSeconds)) return 0;
    UErrorCode status = U_ZERO_ERROR;
    const int64_t zone = ucal_get(impl_->cal, UCAL_ZONE_OFFSET, &status);
    const int64_t dst = ucal_get(impl_->cal, UCAL_DST_OFFSET, &status);
    if (U_FAILURE(status)) return 0;
    return (zone + dst) / 1000;
}

}  // namespace sorvane
