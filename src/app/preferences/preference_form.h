#pragma once
// A settings page's form: titled sections of rows (label, control, help under it), each row
// bound to its owner by a getter and a setter. The form keeps no values of its own: `refresh`
// reads every owner again, so a page, or a section shown in the search results, always shows what
// the models hold now. While the self-check runs, rows with a probe name register their probe.
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QGroupBox;
class QVBoxLayout;
class QLabel;

namespace sorvane {

class PrefForm : public QWidget {
public:
    explicit PrefForm(QWidget* parent = nullptr);

    struct Choice {
        QString label;
        int value = 0;
    };
    using Choices = std::vector<Choice>;
    using Get = std::function<int()>;
    using Set = std::function<void(int)>;
    using Flag = std::function<bool()>;

    // A new titled section; the rows that follow go into it.
    QGroupBox* section(const QString& title);
    // A section titled by a localisation key.
    QGroupBox* sectionKey(const std::string& titleKey);
    // Rows of the current section. `probe` names the self-check probe ("" for none).
    QWidget* toggle(const QString& label, Flag get, std::function<void(bool)> set, const QString& probe = {});
    QWidget* radio(const QString& label, Choices choices, Get get, Set set, const QString& probe = {},
                   std::function<QString(int)> probeText = {}, bool vertical = false);
    // A pop-up picker; `choices` is read again at every refresh (device lists change).
    QWidget* picker(const QString& label, std::function<Choices()> choices, Get get, Set set,
                    const QString& probe = {}, std::function<QString(int)> probeText = {});
    QWidget* slider(const QString& label, int min, int max, Get get, Set set, std::function<QString()> valueText,
                    const QString& probe = {}, int valueWidth = 52);
    // A stepper between `min` and `max` whose label is read at each refresh.
    QWidget* stepper(std::function<QString()> label, int min, int max, Get get, Set set, const QString& probe = {});
    QWidget* value(const QString& label, std::function<QString()> text, const QString& probe = {});
    QWidget* button(const QString& label, const QString& buttonText, std::function<void()> action);
    // A path, read at each refresh, with buttons beside it.
    QWidget* path(const QString& label, std::function<QString()> text,
                  std::vector<std::pair<QString, std::function<void()>>> buttons, std::vector<Flag> buttonShown = {});
    QLabel* help(const QString& text);
    QLabel* helpKey(const std::string& key);
    // A help text read at each refresh.
    QLabel* helpLive(std::function<QString()> text);
    // Any widget as a row, refreshed by `refresh`.
    void custom(QWidget* w, std::function<void()> refresh = {});
    // A section of another part of the application that is not here yet: its title and a line saying so.
    void pending(const QString& title);

    // The row (the last one added) is shown or enabled only while the condition holds.
    void shownWhen(QWidget* row, Flag condition);
    void enabledWhen(QWidget* row, Flag condition);

    // Reads every owner again; the controls' own signals stay quiet meanwhile.
    void refresh();
    // Called after every write the form makes (the window refreshes its forms).
    std::function<void()> written;

    QVBoxLayout* body() const { return body_; }

private:
    QWidget* row(const QString& label, QWidget* control);
    void add(QWidget* w);
    void wrote();
    QVBoxLayout* body_ = nullptr;
    QVBoxLayout* current_ = nullptr;
    std::vector<std::function<void()>> refreshers_;
    bool refreshing_ = false;
};

}  // namespace sorvane
