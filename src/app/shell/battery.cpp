#include "app/shell/battery.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "platform/power_supply.h"
#include "platform/strings.h"

namespace sorvane {

BatteryMonitor::BatteryMonitor(std::filesystem::path root, int pollMs, QObject* parent)
    : QObject(parent), root_(std::move(root)) {
    reading_ = read();
    if (pollMs > 0) {
        connect(&poll_, &QTimer::timeout, this, &BatteryMonitor::refresh);
        poll_.start(pollMs);
    }
}

BatteryMonitor& BatteryMonitor::shared() {
    static BatteryMonitor* monitor = new BatteryMonitor(power::defaultRoot());
    return *monitor;
}

std::optional<BatteryReading> BatteryMonitor::read() const {
    if (auto p = power::batteryPercent(root_)) return BatteryReading{*p};
    return std::nullopt;
}

void BatteryMonitor::refresh() {
    auto next = read();
    if (next == reading_) return;
    reading_ = next;
    emit readingChanged();
}

void BatteryMonitor::show(std::optional<BatteryReading> reading) {
    if (!LayoutCheck::folder()) return;
    reading_ = reading;
    emit readingChanged();
}

Glyph batteryGlyph(int p) {
    if (p < 13) return Glyph::battery0;
    if (p < 38) return Glyph::battery25;
    if (p < 63) return Glyph::battery50;
    if (p < 88) return Glyph::battery75;
    return Glyph::battery100;
}

QColor batteryColour(int p) {
    if (p > 20) return Theme::muted();
    if (p > 10) return Theme::cue();
    return Theme::red();
}

BatteryIndicator::BatteryIndicator(BatteryMonitor& monitor, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    icon_ = new GlyphView(Glyph::battery100, 17, Theme::muted(), this);
    label_ = new QLabel(this);
    label_->setFont(Theme::font(11, QFont::DemiBold));
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, Theme::muted());
    label_->setPalette(pal);
    row->addWidget(icon_);
    row->addWidget(label_);
    setToolTip(QString::fromStdString(L("global.battery.help")));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    showReading(monitor.reading());
    connect(&monitor, &BatteryMonitor::readingChanged, this, [this, &monitor] { showReading(monitor.reading()); });
    ProbeRegistry::shared().contentProbe(QStringLiteral("battery"), this, [this] { return text(); });
}

void BatteryIndicator::showReading(const std::optional<BatteryReading>& reading) {
    // On mains power the indicator takes no space.
    setVisible(reading.has_value());
    if (!reading) return;
    icon_->setGlyph(batteryGlyph(reading->percent));
    icon_->setColour(batteryColour(reading->percent));
    label_->setText(QString::fromStdString(L("global.battery", {int64_t(reading->percent)})));
}

QString BatteryIndicator::text() const { return label_->text(); }

}  // namespace sorvane
