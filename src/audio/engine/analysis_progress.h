#pragma once
// Decoding progress of analysis jobs: a sink bound per job, a rule that turns decoded frames
// into whole percentages, and a time gate that throttles reports.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace sorvane {

class AnalysisProgressSink {
public:
    explicit AnalysisProgressSink(std::function<void(int)> report) : report_(std::move(report)) {}
    void report(int percent) const {
        if (report_) report_(percent);
    }
    // The sink bound to the job running on this thread, if any.
    static AnalysisProgressSink* current();

    // Binds a sink for the lifetime of the object (one job on the current thread).
    class Binding {
    public:
        explicit Binding(std::shared_ptr<AnalysisProgressSink> sink);
        ~Binding();
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        std::shared_ptr<AnalysisProgressSink> sink_;
        AnalysisProgressSink* previous_;
    };

private:
    std::function<void(int)> report_;
};

struct AnalysisPercentRule {
    std::optional<int> lastSent;
    std::optional<int> afterBlock(int64_t decoded, int64_t total);
    std::optional<int> finished();
    bool operator==(const AnalysisPercentRule&) const = default;
};

struct AnalysisProgressGate {
    double lastReportMs = 0;
    // The time stamp moves only when a report passes; 100 always passes.
    bool passes(int percent, double nowMs);
    static bool sharedPasses(int percent);
    bool operator==(const AnalysisProgressGate&) const = default;
};

}  // namespace sorvane
