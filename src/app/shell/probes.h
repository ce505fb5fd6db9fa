#pragma once
// Groundwork of the UI self-check: while it runs (SV_LAYOUT_CHECK names its output folder),
// views register probes by fixed names (a deck number appended for per-deck views), each with its
// widget and, for content probes, a function giving the text shown. Outside the self-check nothing
// is registered.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace sorvane {

struct RelatedCondition;

namespace LayoutCheck {
// The output folder, from the environment; present exactly while the self-check runs.
std::optional<QString> folder();
bool enabled();
// Tests and tools turn the self-check's probes on and off without the environment.
void setEnabledForTesting(std::optional<bool> enabled);
}  // namespace LayoutCheck

class ProbeRegistry {
public:
    struct Probe {
        QPointer<QWidget> widget;
        std::function<QString()> text;  // empty for a layout probe
    };
    static ProbeRegistry& shared();

    // Both do nothing unless the self-check is enabled. A name registered again is replaced.
    void layoutProbe(const QString& name, QWidget* widget);
    void contentProbe(const QString& name, QWidget* widget, std::function<QString()> text);
    // A view that changes what it shows drops the probe of its former content (only its own).
    void remove(const QString& name, const QWidget* widget) {
        auto it = probes_.find(name);
        if (it != probes_.end() && it->second.widget == widget) probes_.erase(it);
    }

    // The probes whose widgets still exist.
    std::map<QString, Probe> probes() const;
    std::optional<QString> text(const QString& name) const;
    void clear() { probes_.clear(); }

private:
    std::map<QString, Probe> probes_;
};

// Hooks through which the self-check drives views: it shows or hides a deck's memory cue list,
// and opens the condition editor of the related list (keyed by whether it is the sub panel).
// Outside the self-check nothing is delivered or registered.
class ProbeHooks : public QObject {
    Q_OBJECT
public:
    static ProbeHooks& shared();
    void showMemoryPanel(int deck, bool shown) {
        if (LayoutCheck::enabled()) emit memoryPanel(deck, shown);
    }
    std::map<bool, std::function<void(const RelatedCondition&)>> editRelated;
signals:
    void memoryPanel(int deck, bool shown);
};

}  // namespace sorvane
