#pragma once
// An export of the device export window's tracks to a medium, run in the background through the
// export workflow: one at a time, progress and the outcome published on the main thread, the
// tracks it left out written to the export log in the user's documents folder. Main thread.
#include <QObject>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/device_export/device_exporter.h"

namespace sorvane {

class Executor;

class DeviceExportRun : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        std::optional<DeviceExporter::Result> result;
        std::optional<DeviceExporter::ExportError> error;
        std::optional<std::filesystem::path> log;  // where the left-out tracks were written
    };

    // The process's own, with a background thread of its own; lives as long as the process.
    static DeviceExportRun& shared();
    // `executor` runs the export; it must outlive this object's runs.
    explicit DeviceExportRun(Executor* executor, QObject* parent = nullptr);
    ~DeviceExportRun() override;

    bool running() const { return running_; }
    double progress() const { return progress_; }
    const std::string& progressTitle() const { return progressTitle_; }
    const std::optional<Outcome>& outcome() const { return outcome_; }

    // Exports the files to the medium whose root folder is given; false while a run is going.
    bool start(const std::filesystem::path& root, const std::vector<std::filesystem::path>& files, double unixDate);
    // Honoured before the next track.
    void cancel();

    // The outcome as the window shows it.
    static std::string describe(const Outcome& outcome);

signals:
    void progressChanged();
    void finished();

private:
    Executor* executor_;
    std::unique_ptr<Executor> own_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    bool running_ = false;
    double progress_ = 0;
    std::string progressTitle_;
    std::optional<Outcome> outcome_;
};

}  // namespace sorvane
