#include "app/export/device_export_window.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/browser/browser_widgets.h"
#include "model/library/device_export_pending.h"
#include "model/app/ui_text.h"

namespace sorvane {

DeviceExportWindow::DeviceExportWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(ui("deviceExport.window"));
    BrowserColors::apply(*this);
    resize(520, 360);
    auto* outer = new QVBoxLayout(this);
    count_ = new QLabel(this);
    outer->addWidget(count_);
    queue_ = new QListWidget(this);
    outer->addWidget(queue_, 1);
    auto* note = new QLabel(ui("common.notYet"), this);
    QPalette muted = note->palette();
    muted.setColor(QPalette::WindowText, BrowserColors::muted());
    note->setPalette(muted);
    outer->addWidget(note);
    connect(&DeviceExportPending::shared(), &DeviceExportPending::tracksChanged, this, &DeviceExportWindow::refill);
    refill();
}

PendingFeatureWindow::PendingFeatureWindow(const QString& title, QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(title);
    BrowserColors::apply(*this);
    resize(420, 240);
    auto* outer = new QVBoxLayout(this);
    auto* note = new QLabel(ui("common.notYet"), this);
    note->setAlignment(Qt::AlignCenter);
    QPalette muted = note->palette();
    muted.setColor(QPalette::WindowText, BrowserColors::muted());
    note->setPalette(muted);
    outer->addWidget(note, 1);
}

void DeviceExportWindow::refill() {
    const auto& tracks = DeviceExportPending::shared().tracks();
    count_->setText(ui("deviceExport.queue", {int64_t(tracks.size())}));
    queue_->clear();
    for (const auto& t : tracks) {
        auto* item = new QListWidgetItem(QString::fromStdString(t.filename().string()), queue_);
        item->setToolTip(QString::fromStdString(t.string()));
    }
}

}  // namespace sorvane
