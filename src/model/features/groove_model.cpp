#include "model/features/groove_model.h"

#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/log.h"

namespace sorvane {

GrooveModel::GrooveModel(std::filesystem::path folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), stored_(std::make_unique<Json>(Json::object())) {
    std::error_code ec;
    if (!std::filesystem::exists(file(), ec)) return;
    auto text = readFile(file());
    // The limited parser: the record is kept whole and written back, recursively, on each save.
    Json j;
    if (text)
        if (auto parsed = parseJson(*text)) j = std::move(*parsed);
    if (!j.is_object()) {
        unreadable_ = true;
        return;
    }
    // Entry by entry: a damaged entry costs only itself.
    auto flag = [&](const char* key, bool& field) {
        if (auto it = j.find(key); it != j.end() && it->is_boolean()) field = it->get<bool>();
    };
    flag("enabled", settings_.enabled);
    flag("shown", settings_.shown);
    flag("loadLock", settings_.loadLock);
    if (auto it = j.find("captureSource"); it != j.end() && it->is_string())
        settings_.captureSource = it->get<std::string>() == "original" ? "original" : "drums";
    if (auto it = j.find("captureLength"); it != j.end() && it->is_number_integer()) {
        const auto v = it->get<int64_t>();
        if (v == 4 || v == 8 || v == 16 || v == 32) settings_.captureLength = int(v);
    }
    *stored_ = std::move(j);
}

GrooveModel::~GrooveModel() = default;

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
    if (unreadable_) {
        std::error_code ec;
        std::filesystem::rename(file(), folder_ / "settings.unreadable.json", ec);
        if (ec) {
            log::error("groove", "the unreadable groove settings could not be moved aside: " + ec.message());
            return false;
        }
        unreadable_ = false;
    }
    Json& j = *stored_;
    j["enabled"] = settings_.enabled;
    j["shown"] = settings_.shown;
    j["loadLock"] = settings_.loadLock;
    j["captureSource"] = settings_.captureSource;
    j["captureLength"] = settings_.captureLength;
    if (auto made = ensureDirectory(folder_); !made) return false;
    return bool(writeFileAtomically(file(), j.dump()));
}

}  // namespace sorvane
