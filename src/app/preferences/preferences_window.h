#pragma once
// The settings window: the categories the application mode offers as tabs over their pages, a
// search field at the top right that replaces the tabs with the live sections it finds, and the
// chosen category remembered under "preferencesCategory". One window for the run; the global
// bar's gear and the settings command (Ctrl+,) open it.
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "model/app/app_mode.h"

class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;

namespace sorvane {

class AppModel;
class PrefForm;
class Preferences16;

// Eats every tool tip of the application while the user has turned tooltips off.
class TooltipGate : public QObject {
public:
    explicit TooltipGate(Preferences16& prefs, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Preferences16& prefs_;
};

// The identifier the window opens by (WindowRequests::open).
inline constexpr const char* kSettingsWindowId = "settings";

class PreferencesWindow : public QWidget {
public:
    explicit PreferencesWindow(AppModel& model, QWidget* parent = nullptr);

    // Shows the window on a category the mode offers.
    void open();
    // The selected category's key as stored.
    std::string selectedKey() const;
    // The keys of the tabs shown, in order.
    std::vector<std::string> tabKeys() const;
    void selectKey(const std::string& key);
    void setSearchText(const QString& text);
    QString searchText() const;
    bool showsResults() const;
    // The ids of the results shown, in order.
    const std::vector<std::string>& resultIds() const { return resultIds_; }
    bool showsNoneRow() const;
    QLineEdit* searchField() const { return search_; }
    QToolButton* clearButton() const { return clear_; }
    QTabWidget* tabs() const { return tabs_; }
    // Reads every shown section's settings again.
    void refreshForms();

private:
    void rebuildTabs();
    void keepSelectionShown();
    void rebuildResults();
    void searchChanged();

    AppModel& model_;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QScrollArea* results_ = nullptr;
    std::vector<QPointer<PrefForm>> tabForms_, resultForms_;
    std::vector<std::string> tabKeys_, resultIds_;
    AppMode shownMode_ = AppMode::performance;
    bool building_ = false;
    QTimer* live_ = nullptr;
};

}  // namespace sorvane
