#include "model/app/analysis_progress_state.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace sorvane {

AnalysisProgressState& AnalysisProgressState::shared() {
    static AnalysisProgressState state;
    return state;
}

void AnalysisProgressState::began(const std::filesystem::path& file) { ++running_[file.string()]; }

void AnalysisProgressState::ended(const std::filesystem::path& file) {
    const std::string key = file.string();
    const auto it = running_.find(key);
    const int count = it != running_.end() ? it->second : 1;
    if (count > 1) {
        it->second = count - 1;
        return;
    }
    if (it != running_.end()) running_.erase(it);
    if (percent_.erase(key) > 0) emit percentChanged();
}

void AnalysisProgressState::report(const std::filesystem::path& file, int percent) {
    const std::string key = file.string();
    if (!running_.contains(key)) return;  // a late report after the job ended
    if (percent >= 100) {
        if (percent_.erase(key) > 0) emit percentChanged();
        return;
    }
    const auto it = percent_.find(key);
    if (it != percent_.end() && it->second == percent) return;
    percent_[key] = percent;
    emit percentChanged();
}

std::optional<int> AnalysisProgressState::analysing(const std::filesystem::path& file) const {
    const auto it = percent_.find(file.string());
    if (it == percent_.end() || it->second < 1 || it->second > 99) return std::nullopt;
    return it->second;
}

std::shared_ptr<AnalysisProgressSink> AnalysisProgressState::sink(const std::filesystem::path& file) {
    return std::make_shared<AnalysisProgressSink>([file](int percent) {
        if (!AnalysisProgressGate::sharedPasses(percent)) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [file, percent] { shared().report(file, percent); }, Qt::QueuedConnection);
    });
}

}  // namespace sorvane
