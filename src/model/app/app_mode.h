#pragma once
// The application's mode (PERFORMANCE, EXPORT, LIGHTING, EDIT), one state for the process. The
// mode switch sets it; the model follows it for the output routing and the related lists.
#include <QObject>

#include <string>

namespace sorvane {

enum class AppMode { exportMode, performance, lighting, edit };

// The routing key of a device in a mode: PERFORMANCE keeps its own, the other modes share one.
inline std::string audioKey(AppMode mode, const std::string& device) {
    return mode == AppMode::performance ? device : "ExportMode|" + device;
}

class AppModeState : public QObject {
    Q_OBJECT
public:
    // The process's state, created on first use (main thread).
    static AppModeState& shared();
    AppMode mode() const { return mode_; }
    // Announces only real changes.
    void setMode(AppMode mode);
signals:
    void modeChanged(sorvane::AppMode mode);

private:
    AppMode mode_ = AppMode::performance;
};

}  // namespace sorvane
