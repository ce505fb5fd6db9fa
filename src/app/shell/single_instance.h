#pragma once
// The start's claim on the data folder: the first Sorvane on a folder holds it for its life; a
// second start on the same folder asks the first to come to the front and is refused with a
// message, so two copies never save over each other's library.
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

class QSocketNotifier;
class QWidget;

namespace sorvane {

class InstanceLock;

class SingleInstance : public QObject {
public:
    struct Claim {
        std::unique_ptr<SingleInstance> instance;  // none: refused
        QString refusal;                          // what the refused start tells the user
    };
    // A folder that cannot be locked at all (read-only, full) does not stop the start.
    static Claim claim(const std::filesystem::path& folder);
    ~SingleInstance() override;

    // Runs on the main thread when a later start asks for the window.
    std::function<void()> raise;
    // Brings a window to the front as far as the desktop lets a program do it.
    static void bringToFront(QWidget& window);

private:
    explicit SingleInstance(std::unique_ptr<InstanceLock> lock);
    std::unique_ptr<InstanceLock> lock_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace sorvane
