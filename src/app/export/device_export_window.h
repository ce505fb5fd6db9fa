#pragma once
// The device export window ("device-export"): the tracks waiting for export, following the
// process's queue, and their export to a medium (its root folder) through the export workflow.
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace sorvane {

// The MIDI settings and edit mode windows until their features come: the title and a
// line saying so, one window per identifier like the others.
class PendingFeatureWindow : public QWidget {
    Q_OBJECT
public:
    explicit PendingFeatureWindow(const QString& title, QWidget* parent = nullptr);
};

class DeviceExportWindow : public QWidget {
    Q_OBJECT
public:
    explicit DeviceExportWindow(QWidget* parent = nullptr);
    QListWidget* queue() const { return queue_; }
    QLabel* count() const { return count_; }
    QLineEdit* medium() const { return medium_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* status() const { return status_; }
    QComboBox* media() const { return media_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void listMedia();
    void refill();
    void chooseMedium();
    void startExport();
    void follow();

    QLabel* count_;
    QListWidget* queue_;
    QComboBox* media_;
    QLineEdit* medium_;
    QPushButton* choose_;
    QPushButton* export_;
    QPushButton* cancel_;
    QLabel* status_;
};

}  // namespace sorvane
