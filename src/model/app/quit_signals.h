#pragma once
// SIGTERM, SIGINT and SIGHUP lead to the same orderly quit as closing the last window: the
// handler only writes to a pipe, and the main thread reads it and asks the application to quit.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace sorvane {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // `quit` runs on the main thread once per signal received. One instance per process.
    explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitSignals() override;
    bool installed() const { return installed_; }

private:
    void readPipe();
    std::function<void()> quit_;
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

}  // namespace sorvane
