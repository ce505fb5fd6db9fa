#pragma once
// How far each running analysis has got, by file, for the rows of the track list: jobs are marked
// begun and ended on the main thread, and the decoder's whole percentages reach it through a
// throttled sink from the decoding thread.
#include <QObject>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "audio/engine/analysis_progress.h"

namespace sorvane {

class AnalysisProgressState : public QObject {
    Q_OBJECT
public:
    static AnalysisProgressState& shared();

    void began(const std::filesystem::path& file);
    void ended(const std::filesystem::path& file);
    void report(const std::filesystem::path& file, int percent);
    // The percentage to show: 1 to 99 while the file runs, else none.
    std::optional<int> analysing(const std::filesystem::path& file) const;
    const std::map<std::string, int>& percent() const { return percent_; }

    // The sink a job for the file reports into, from any thread: reports pass the shared gate and
    // reach the shared state on the main thread.
    static std::shared_ptr<AnalysisProgressSink> sink(const std::filesystem::path& file);

    // The filled width of the 22-point progress bar.
    static int barWidth(int percent) { return std::clamp(percent, 0, 100) * 22 / 100; }

signals:
    void percentChanged();

private:
    std::map<std::string, int> percent_;
    std::map<std::string, int> running_;
};

}  // namespace sorvane
