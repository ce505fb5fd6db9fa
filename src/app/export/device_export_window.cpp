#include "app/export/device_export_window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/browser/browser_widgets.h"
#include "library/device_export/device_export_naming.h"
#include "library/device_export/device_list_rule.h"
#include "model/library/device_export_pending.h"
#include "model/library/device_export_run.h"
#include "model/app/ui_text.h"
#include "platform/json.h"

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
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(ui("deviceExport.medium"), this));
    // The USB and SD media mounted now; any folder may be typed or chosen instead.
    media_ = new QComboBox(this);
    media_->setToolTip(ui("deviceExport.mediaHint"));
    row->addWidget(media_);
    medium_ = new QLineEdit(this);
    row->addWidget(medium_, 1);
    choose_ = new QPushButton(ui("deviceExport.choose"), this);
    row->addWidget(choose_);
    outer->addLayout(row);
    auto* actions = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    QPalette muted = status_->palette();
    muted.setColor(QPalette::WindowText, BrowserColors::muted());
    status_->setPalette(muted);
    actions->addWidget(status_, 1);
    cancel_ = new QPushButton(ui("deviceExport.cancel"), this);
    export_ = new QPushButton(ui("deviceExport.export"), this);
    export_->setDefault(true);
    actions->addWidget(cancel_);
    actions->addWidget(export_);
    outer->addLayout(actions);
    connect(&DeviceExportPending::shared(), &DeviceExportPending::tracksChanged, this, &DeviceExportWindow::refill);
    connect(choose_, &QPushButton::clicked, this, &DeviceExportWindow::chooseMedium);
    connect(export_, &QPushButton::clicked, this, &DeviceExportWindow::startExport);
    connect(cancel_, &QPushButton::clicked, this, [] { DeviceExportRun::shared().cancel(); });
    connect(medium_, &QLineEdit::textChanged, this, &DeviceExportWindow::follow);
    connect(media_, &QComboBox::activated, this, [this](int index) {
        if (index > 0) medium_->setText(media_->itemText(index));
    });
    auto& run = DeviceExportRun::shared();
    connect(&run, &DeviceExportRun::progressChanged, this, &DeviceExportWindow::follow);
    connect(&run, &DeviceExportRun::finished, this, [this] {
        if (const auto& o = DeviceExportRun::shared().outcome()) status_->setText(QString::fromStdString(DeviceExportRun::describe(*o)));
        follow();
    });
    refill();
}

void DeviceExportWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    listMedia();
}

void DeviceExportWindow::listMedia() {
    media_->clear();
    media_->addItem(ui("deviceExport.mediaNone"));
    for (const auto& path : DeviceListRule::listedVolumes()) media_->addItem(QString::fromStdString(path));
    media_->setCurrentIndex(0);
}

void DeviceExportWindow::chooseMedium() {
    const QString folder = QFileDialog::getExistingDirectory(this, ui("deviceExport.chooseTitle"), medium_->text());
    if (!folder.isEmpty()) medium_->setText(folder);
}

void DeviceExportWindow::startExport() {
    const std::filesystem::path root = medium_->text().trimmed().toStdString();
    if (root.empty() || !std::filesystem::is_directory(root)) {
        status_->setText(ui("deviceExport.noMedium"));
        return;
    }
    if (const auto name = DeviceExportNaming::fileSystemName(root); name && DeviceExportNaming::isNotSupportedFileSystem(*name)) {
        status_->setText(ui("deviceExport.unsupported", {*name}));
        return;
    }
    if (DeviceExportRun::shared().start(root, DeviceExportPending::shared().tracks(), nowUnixSeconds())) follow();
}

void DeviceExportWindow::follow() {
    const auto& run = DeviceExportRun::shared();
    const bool running = run.running();
    export_->setEnabled(!running && !DeviceExportPending::shared().tracks().empty() && !medium_->text().trimmed().isEmpty());
    cancel_->setEnabled(running);
    choose_->setEnabled(!running);
    medium_->setEnabled(!running);
    if (running) status_->setText(ui("deviceExport.progress", {run.progressTitle()}));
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
    follow();
}

}  // namespace sorvane
