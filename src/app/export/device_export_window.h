#pragma once
// The device export window ("device-export"): for now the tracks waiting for export, following
// the process's queue. Exporting to media is not built yet.
#include <QWidget>

class QLabel;
class QListWidget;

namespace sorvane {

// The MIDI settings, automix and edit mode windows until their features come: the title and a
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

private:
    void refill();

    QLabel* count_;
    QListWidget* queue_;
};

}  // namespace sorvane
