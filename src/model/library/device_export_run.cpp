#include "model/library/device_export_run.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "library/device_export/device_export_items.h"
#include "library/device_export/device_export_log.h"
#include "model/app/model_seams.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

DeviceExportLog::Words exportLogWords() {
    DeviceExportLog::Words w;
    w.header = L("deviceExport.log.header");
    w.reasonsHeader = L("deviceExport.log.reasons");
    w.reasons = {L("deviceExport.log.reason1"), L("deviceExport.log.reason2"), L("deviceExport.log.reason3"),
                 L("deviceExport.log.reason4"), L("deviceExport.log.reason5")};
    w.title = L("deviceExport.log.title");
    w.location = L("deviceExport.log.location");
    return w;
}

}  // namespace

DeviceExportRun& DeviceExportRun::shared() {
    static DeviceExportRun* run = [] {
        auto* r = new DeviceExportRun(nullptr);  // lives as long as the process
        r->own_ = std::make_unique<PoolExecutor>(1);
        r->executor_ = r->own_.get();
        return r;
    }();
    return *run;
}

DeviceExportRun::DeviceExportRun(Executor* executor, QObject* parent) : QObject(parent), executor_(executor) {}

DeviceExportRun::~DeviceExportRun() = default;

bool DeviceExportRun::start(const std::filesystem::path& root, const std::vector<std::filesystem::path>& files,
                            double unixDate) {
    if (running_ || !executor_) return false;
    running_ = true;
    progress_ = 0;
    progressTitle_.clear();
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    emit progressChanged();
    const QPointer<DeviceExportRun> self(this);
    auto cancelled = cancelled_;
    executor_->post([self, cancelled, root, files, unixDate] {
        DeviceExporter::Request request;
        request.root = root;
        request.date = unixDate;
        for (const auto& f : files) request.items.push_back(DeviceExportItems::fromFile(f));
        std::map<std::string, std::string> titles;
        for (const auto& i : request.items) titles[i.source.string()] = i.title;
        // Progress goes to the main thread without the run waiting for it.
        auto progress = [self](double fraction, const std::string& title) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, fraction, title] {
                    if (!self) return;
                    self->progress_ = fraction;
                    self->progressTitle_ = title;
                    emit self->progressChanged();
                },
                Qt::QueuedConnection);
        };
        auto result = DeviceExporter::exportRun(request, progress, [cancelled] { return cancelled->load(); });
        Outcome outcome;
        if (result) {
            outcome.result = *result;
            const auto text = DeviceExportLog::text(result->failures, exportLogWords(), [&](const std::string& p) {
                const auto it = titles.find(p);
                return it == titles.end() ? std::string() : it->second;
            });
            outcome.log = DeviceExportLog::write(text, paths::documents(), "Sorvane", unixDate);
        } else {
            outcome.error = result.error();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, outcome] {
                if (!self) return;
                self->running_ = false;
                self->outcome_ = outcome;
                emit self->finished();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void DeviceExportRun::cancel() {
    if (cancelled_) cancelled_->store(true);
}

std::string DeviceExportRun::describe(const Outcome& outcome) {
    if (outcome.error) {
        using K = DeviceExporter::ExportError::Kind;
        switch (outcome.error->kind) {
        case K::foreignLibrary: return L("deviceExport.error.foreign");
        case K::changedByAnotherApplication: return L("deviceExport.error.changed");
        case K::cancelled: return L("deviceExport.error.cancelled");
        case K::newerManifest: return L("deviceExport.error.newer");
        default: return L("deviceExport.error.unwritable", {outcome.error->path});
        }
    }
    if (!outcome.result) return {};
    const auto& r = *outcome.result;
    std::string text = L("deviceExport.done", {r.copied, r.copySkipped, r.tracksOnDevice});
    if (!r.failures.empty()) text += " " + L("deviceExport.leftOut", {int64_t(r.failures.size())});
    if (outcome.log) text += " " + L("deviceExport.logWritten", {outcome.log->string()});
    return text;
}

}  // namespace sorvane
