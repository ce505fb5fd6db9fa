#include "audio/engine/analysis_progress.h"

#include <algorithm>
#include <mutex>
#include <time.h>

namespace sorvane {

namespace {
thread_local AnalysisProgressSink* tCurrent = nullptr;

double uptimeMs() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}
}  // namespace

AnalysisProgressSink* AnalysisProgressSink::current() { return tCurrent; }

AnalysisProgressSink::Binding::Binding(std::shared_ptr<AnalysisProgressSink> sink)
    : sink_(std::move(sink)), previous_(tCurrent) {
    tCurrent = sink_.get();
}
AnalysisProgressSink::Binding::~Binding() { tCurrent = previous_; }

std::optional<int> AnalysisPercentRule::afterBlock(int64_t decoded, int64_t total) {
    int p;
    if (total <= 0) p = 100;
    else if (decoded >= total) p = 99;
    else p = int(__int128(std::max<int64_t>(decoded, 0)) * 100 / total);  // below 100: decoded < total
    if (lastSent && *lastSent == p) return std::nullopt;
    lastSent = p;
    return p;
}

std::optional<int> AnalysisPercentRule::finished() {
    if (lastSent && *lastSent == 100) return std::nullopt;
    lastSent = 100;
    return 100;
}

bool AnalysisProgressGate::passes(int percent, double nowMs) {
    if (percent == 100) return true;
    if (nowMs - lastReportMs >= 20) {
        lastReportMs = nowMs;
        return true;
    }
    return false;
}

bool AnalysisProgressGate::sharedPasses(int percent) {
    static std::mutex lock;
    static AnalysisProgressGate gate;
    std::lock_guard<std::mutex> guard(lock);
    return gate.passes(percent, uptimeMs());
}

}  // namespace sorvane
