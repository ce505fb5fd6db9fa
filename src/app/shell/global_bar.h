#pragma once
// The top row of the performance screen: title, layout menu, FX button, status chips, settings,
// master level, master meter, battery and clock; and the notice line under it.
#include <QToolButton>
#include <QWidget>

#include <optional>

#include "app/shell/glyphs.h"
#include "app/shell/shell_controls.h"

class QMenu;

namespace sorvane {

class AppModel;
class BatteryMonitor;
class LayoutState;
class AppModeMenu;
class SlideFxGlobalButton;
class MonoSplitToggle;
class PcMasterOutToggle;
class Vovi7GlobalButtons;
class MicGlobalButton;
class Wave4GlobalButton;
class MixPointLinkGlobalButton;
class GrooveGlobalButton;

// Fills a menu with the layout choice and the pads and platter switch.
void fillLayoutMenu(QMenu& menu, LayoutState& layout);
// Fills a menu with the audio output devices; choosing one makes it the output.
void fillOutputMenu(QMenu& menu, AppModel& model);

// The layout menu button: the current layout's symbol and short name.
class LayoutMenuButton : public QToolButton {
public:
    LayoutMenuButton(LayoutState& layout, QWidget* parent = nullptr);
    void refresh();
    QMenu* popup() const { return menu_; }

private:
    LayoutState& layout_;
    QMenu* menu_;
    std::optional<Glyph> glyph_;  // the icon's, set again only when it changes
};

// The three status chips, full while they fit and compact (symbols only) when the bar is narrow.
class StatusChips : public QWidget {
public:
    explicit StatusChips(QWidget* parent = nullptr);
    void refresh(AppModel& model);
    bool compact() const;
    StatusChip* chip(int i) const { return chips_[size_t(i)]; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    int width(bool compact) const;
    void fit();
    std::array<StatusChip*, 3> chips_{};
};

class GlobalBar : public QWidget {
public:
    GlobalBar(AppModel& model, BatteryMonitor& battery, QWidget* parent = nullptr);
    // Reads the model (the refresh tick).
    void refresh();
    TintButton* fxButton() const { return fx_; }
    LayoutMenuButton* layoutButton() const { return layoutButton_; }
    StatusChips* chips() const { return chips_; }
    MasterMeter* meter() const { return meter_; }
    WallClock* clock() const { return clock_; }
    AppModeMenu* modeMenu() const { return modeMenu_; }
    SlideFxGlobalButton* slideFxButton() const { return slideFx_; }
    MonoSplitToggle* monoSplit() const { return monoSplit_; }
    PcMasterOutToggle* pcMasterOut() const { return pcMaster_; }
    Vovi7GlobalButtons* vovi7Buttons() const { return vovi7_; }
    MicGlobalButton* micButton() const { return mic_; }
    Wave4GlobalButton* samplerButton() const { return sampler_; }
    MixPointLinkGlobalButton* mplButton() const { return mpl_; }
    GrooveGlobalButton* grooveButton() const { return groove_; }
    // The output device menu that a click on the audio chip opens.
    QMenu* outputMenu() const { return outputMenu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppModel& model_;
    QMenu* outputMenu_;
    LayoutMenuButton* layoutButton_;
    TintButton* fx_;
    StatusChips* chips_;
    LevelKnob* masterKnob_;
    MasterMeter* meter_;
    WallClock* clock_;
    AppModeMenu* modeMenu_;
    SlideFxGlobalButton* slideFx_;
    MonoSplitToggle* monoSplit_;
    PcMasterOutToggle* pcMaster_;
    Vovi7GlobalButtons* vovi7_;
    MicGlobalButton* mic_;
    Wave4GlobalButton* sampler_;
    MixPointLinkGlobalButton* mpl_;
    GrooveGlobalButton* groove_;
};

// The notice line: hidden without a notice; at most two lines, the whole text as help. A
// problem shows in the warning look, news (done, added) in the plain one.
class NoticeStrip : public QWidget {
public:
    explicit NoticeStrip(AppModel& model, QWidget* parent = nullptr);
    void refresh();
    QString text() const { return text_->text(); }
    bool warning() const { return warning_; }
    // The height of a two-line notice: the place the screen keeps for the strip, so a notice
    // coming or going never moves what lies below.
    int tallest() const;

private:
    AppModel& model_;
    GlyphView* icon_;
    QLabel* text_;
    bool warning_ = true;
};

}  // namespace sorvane
