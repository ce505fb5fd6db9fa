#include "model/app/format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "library/browse/guarded_numbers.h"
#include "platform/strings.h"

namespace sorvane::Format {

QString clock(double seconds, bool tenths) {
    if (!std::isfinite(seconds)) return QStringLiteral("--:--");
    if (seconds < 0) seconds = 0;
    const int64_t s = guarded::floored(seconds);
    const long long minutes = s / 60, secs = s % 60;
    char buf[48];
    if (!tenths) {
        std::snprintf(buf, sizeof buf, "%lld:%02lld", minutes, secs);
    } else {
        // The fraction is taken from the saturated whole, so it stays in 0…9.
        const double frac = seconds - static_cast<double>(s);
        int tenth = static_cast<int>(std::clamp(frac * 10.0, 0.0, 9.0));
        std::snprintf(buf, sizeof buf, "%02lld:%02lld.%d", minutes, secs, tenth);
    }
    return QString::fromLatin1(buf);
}

QString clockMs(double seconds) {
    if (!std::isfinite(seconds)) return QStringLiteral("--:--.---");
    if (seconds < 0) seconds = 0;
    const int64_t ms = guarded::rounded(seconds * 1000.0);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>((ms / 1000) % 60), static_cast<long long>(ms % 1000));
    return QString::fromLatin1(buf);
}

QString beats(double beats) {
    if (!std::isfinite(beats) || beats <= 0) return QString(QChar(0x2014));
    if (beats >= 1) {
        const double hundredths = std::round(std::fmin(beats, 1.0e15) * 100.0) / 100.0;
        return QString::fromStdString(formatString("%g", {hundredths}));
    }
    return QStringLiteral("1/") + QString::number(guarded::rounded(1.0 / beats));
}

QString tempoPercent(double percent, bool tenths) {
    if (!std::isfinite(percent)) percent = 0;
    const double scale = tenths ? 10.0 : 100.0;
    // Rounded first, so a value a hair below zero shows as +0.00, not -0.00.
    double shown = std::round(std::clamp(percent, -1.0e6, 1.0e6) * scale) / scale;
    if (shown == 0) shown = 0;  // also turns -0 into +0
    return QString::asprintf(tenths ? "%+.1f%%" : "%+.2f%%", shown);
}

}  // namespace sorvane::Format
