#pragma once
// The groove circuit's settings as the application keeps them: whether the circuit is on, whether
// its panel shows, and the capture preferences the shared groove desk takes. They live in the
// groove settings record ("settings.json" of the groove folder), written whole; the parts this
// model does not edit yet (the decks' slots, the presets) are kept as they were read. The slots
// and the panel come with the groove circuit itself. Main thread.
#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "control/desks/groove_desk.h"
#include "control/desks/groove_records.h"

namespace sorvane {

class GrooveModel : public QObject {
    Q_OBJECT
public:
    struct Settings {
        bool enabled = true;
        bool shown = false;
        bool loadLock = true;
        std::string captureSource = "drums";  // or "original"
        int captureLength = 4;
        bool operator==(const Settings&) const = default;
    };
    explicit GrooveModel(std::filesystem::path folder, QObject* parent = nullptr);
    ~GrooveModel() override;

    const Settings& settings() const { return settings_; }
    // Shows or hides the panel and saves; nothing else changes.
    void setShown(bool shown);
    // Keeps the desk and hands it the stored switch, length and preferences.
    void attach(std::shared_ptr<GrooveDesk> desk);
    const std::shared_ptr<GrooveDesk>& desk() const { return desk_; }
    std::filesystem::path file() const { return folder_ / "settings.json"; }
    // Writes the record; false (and `problem` says why) when it could not be written.
    bool save();
    // What went wrong with the file, to be shown once: an unusable file moved aside at start, or
    // the last save that failed. Taking it clears it.
    std::optional<QString> takeProblem();

signals:
    void changed();
    // A save failed: `takeProblem` has the text.
    void problemRaised();

private:
    std::filesystem::path folder_;
    Settings settings_;
    GrooveSettingsRecord record_;  // the whole record as read
    std::optional<QString> problem_;
    bool writable_ = true;
    std::shared_ptr<GrooveDesk> desk_;
};

}  // namespace sorvane
