#pragma once
// The main window's content: the performance screen from top to bottom: global bar, notice line,
// tools area with the feature panels, the deck area in the chosen layout, and the browser; or, in
// EXPORT mode, the EXPORT screen alone. The browser's frame goes to the model's fit, whose level
// makes the deck rows compact and may cap the tools area, which then scrolls.
#include <QScrollArea>
#include <QWidget>

#include <optional>

namespace sorvane {

class AppModel;
class BatteryMonitor;
class BrowserPanel;
class DeckArea;
class GlobalBar;
class LinkPlayerStrip;
class NoticeStrip;
class AppModeMenu;

class ContentView : public QWidget {
public:
    ContentView(AppModel& model, BatteryMonitor& battery, QWidget* parent = nullptr);
    // The refresh tick: reads the model and the feeds.
    void refresh();

    GlobalBar* globalBar() const { return bar_; }
    NoticeStrip* notice() const { return notice_; }
    QScrollArea* tools() const { return tools_; }
    DeckArea* deckArea() const { return deckArea_; }
    BrowserPanel* browser() const { return browser_; }
    LinkPlayerStrip* linkStrip() const { return linkStrip_; }
    // The EXPORT screen, shown alone while the application is in EXPORT mode.
    QWidget* exportScreen() const { return exportScreen_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildTools();
    void rebuildDeckArea();
    void showScreen();
    void reportBrowserFrame();

    AppModel& model_;
    GlobalBar* bar_;
    NoticeStrip* notice_;
    QWidget* noticeSlot_;  // the notice line's place, kept while no notice shows
    QScrollArea* tools_;
    QWidget* toolsContent_;
    DeckArea* deckArea_ = nullptr;
    BrowserPanel* browser_;
    LinkPlayerStrip* linkStrip_;
    // What the deck area was built for.
    struct Built {
        int layout = -1;
        bool pads = false, mixer = false, compact = false;
        bool operator==(const Built&) const = default;
    } built_;
    // Which feature panels the tools area holds, and for how many decks.
    struct Tools {
        bool rec = false, mic = false, fx = false, slide = false, sampler = false, mpl = false, groove = false;
        bool video = false, videoSettingsOpen = false;
        int decks = 0;
        int fxShape = 0;  // the effect panel's layout, multi modes and MERGE FX rows
        bool operator==(const Tools&) const = default;
    };
    Tools toolsWanted() const;
    Tools toolsShown_;
    std::optional<double> toolsCap_;
    QWidget* exportScreen_;
    AppModeMenu* exportModeMenu_;
};

}  // namespace sorvane
