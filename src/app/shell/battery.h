#pragma once
// The battery's charge beside the clock while the computer runs on its battery. The monitor reads
// the power supply folder at start and every few seconds after (the kernel sends no change notice
// an application can wait on); the indicator hides on mains power and without a battery.
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <optional>

#include "app/shell/glyphs.h"

class QLabel;

namespace sorvane {

struct BatteryReading {
    int percent = 0;
    bool operator==(const BatteryReading&) const = default;
};

class BatteryMonitor : public QObject {
    Q_OBJECT
public:
    // `root`: the power supply folder (tests give a fake one); `pollMs` 0 polls never.
    explicit BatteryMonitor(std::filesystem::path root, int pollMs = 10000, QObject* parent = nullptr);
    static BatteryMonitor& shared();

    const std::optional<BatteryReading>& reading() const { return reading_; }
    std::optional<BatteryReading> read() const;
    // Reads again; publishes only a changed reading.
    void refresh();
    // Publishes the given reading, only while the self-check runs.
    void show(std::optional<BatteryReading> reading);

signals:
    void readingChanged();

private:
    std::filesystem::path root_;
    std::optional<BatteryReading> reading_;
    QTimer poll_;
};

// The symbol and colour a charge shows with.
Glyph batteryGlyph(int percent);
QColor batteryColour(int percent);

class BatteryIndicator : public QWidget {
public:
    explicit BatteryIndicator(BatteryMonitor& monitor, QWidget* parent = nullptr);
    void showReading(const std::optional<BatteryReading>& reading);
    QString text() const;

private:
    GlyphView* icon_;
    QLabel* label_;
};

}  // namespace sorvane
