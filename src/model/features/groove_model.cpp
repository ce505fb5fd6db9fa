#include "model/features/groove_model.h"

#include <utility>

#include "model/app/ui_text.h"
#include "platform/log.h"

namespace sorvane {

GrooveModel::GrooveModel(std::filesystem::path folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {
    GrooveSettingsRecord::Loaded loaded;
    // An unusable file is moved aside here, before any save could overwrite it.
    record_ = GrooveSettingsRecord::load(folder_, &loaded);
    using S = GrooveSettingsRecord::Loaded::Status;
    if (loaded.status == S::keptAside) {
        problem_ = ui("groove.file.keptAside", {loaded.detail});
        log::error("groove", "unusable settings kept as " + loaded.detail);
    } else if (loaded.status == S::unreadable) {
        problem_ = ui("groove.file.unreadable", {loaded.detail});
        log::error("groove", "unusable settings could not be moved aside: " + loaded.detail);
        // The user's file stays where it is: nothing is written over it in this run.
        writable_ = false;
    }
    settings_.enabled = record_.enabled;
    settings_.shown = record_.shown;
    settings_.loadLock = record_.loadLock;
    settings_.captureSource = record_.captureSource;
    settings_.captureLength = record_.captureLength;
}

GrooveModel::~GrooveModel() = default;

std::optional<QString> GrooveModel::takeProblem() { return std::exchange(problem_, std::nullopt); }

void GrooveModel::setShown(bool shown) {
    settings_.shown = shown;
    save();
    emit changed();
}

void GrooveModel::attach(std::shared_ptr<GrooveDesk> desk) {
    desk_ = std::move(desk);
    if (!desk_) return;
    desk_->setEnabled(settings_.enabled);
    desk_->setLength(settings_.captureLength);
    desk_->setPreferences(settings_.loadLock, settings_.captureSource == "original" ? GrooveDesk::Source::original
                                                                                     : GrooveDesk::Source::drums);
}

bool GrooveModel::save() {
    if (!writable_) return false;
    GrooveSettingsRecord r = record_;
    r.enabled = settings_.enabled;
    r.shown = settings_.shown;
    r.loadLock = settings_.loadLock;
    r.captureSource = settings_.captureSource;
    r.captureLength = settings_.captureLength;
    if (auto saved = r.save(folder_); !saved) {
        problem_ = ui("groove.file.saveFailed", {saved.error().message});
        log::error("groove", "settings not saved: " + saved.error().message);
        emit problemRaised();
        return false;
    }
    record_ = std::move(r);
    return true;
}

}  // namespace sorvane
