#include "app/shell/content_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "app/browser/browser_panel.h"
#include "app/shell/link_player_strip.h"
#include "app/deck_views/deck_layouts.h"
#include "app/deck_views/deck_view_placeholders.h"
#include "app/video_views/video_panel.h"
#include "app/shell/global_bar.h"
#include "app/shell/global_toggles.h"
#include "app/fx_views/effect_panel.h"
#include "app/fx_views/slide_fx_panel.h"
#include "app/shell/placeholder.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "platform/strings.h"

namespace sorvane {

ContentView::ContentView(AppModel& model, BatteryMonitor& battery, QWidget* parent) : QWidget(parent), model_(model) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);
    bar_ = new GlobalBar(model, battery, this);
    col->addWidget(bar_);
    // The notice line keeps its place whether a notice shows or not: a notice that comes and goes
    // (a refused deck action, an import done) never moves the decks and the browser.
    noticeSlot_ = new QWidget(this);
    auto* slot = new QVBoxLayout(noticeSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    notice_ = new NoticeStrip(model, noticeSlot_);
    slot->addWidget(notice_);
    slot->addStretch(1);
    noticeSlot_->setFixedHeight(notice_->tallest());
    col->addWidget(noticeSlot_);

    tools_ = new QScrollArea(this);
    tools_->setFrameShape(QFrame::NoFrame);
    tools_->setWidgetResizable(true);
    tools_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tools_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tools_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toolsContent_ = new QWidget(tools_);
    auto* toolsCol = new QVBoxLayout(toolsContent_);
    toolsCol->setContentsMargins(0, 0, 0, 0);
    toolsCol->setSpacing(6);
    tools_->setWidget(toolsContent_);
    tools_->viewport()->setAutoFillBackground(false);
    toolsContent_->setAutoFillBackground(false);
    col->addWidget(tools_);
    ProbeRegistry::shared().contentProbe(QStringLiteral("toolsViewport"), tools_, [] { return QString(); });

    browser_ = new BrowserPanel(model, this);
    col->addWidget(browser_, 1);
    browser_->installEventFilter(this);
    linkStrip_ = new LinkPlayerStrip(model.playerLink(), model.linkStripOrder(), this);
    col->addWidget(linkStrip_);

    // The EXPORT screen's place: its top strip starts with the mode switch, the way back.
    exportScreen_ = new QWidget(this);
    auto* exportCol = new QVBoxLayout(exportScreen_);
    exportCol->setContentsMargins(0, 0, 0, 0);
    exportCol->setSpacing(6);
    auto* strip = new QHBoxLayout();
    strip->setContentsMargins(10, 6, 10, 6);
    exportModeMenu_ = new AppModeMenu(model, model.modeState(), exportScreen_);
    strip->addWidget(exportModeMenu_);
    strip->addStretch(1);
    exportCol->addLayout(strip);
    exportCol->addWidget(new Placeholder(QString::fromStdString(L("view.exportScreen")), exportScreen_), 1);
    col->addWidget(exportScreen_, 1);

    rebuildTools();
    rebuildDeckArea();
    showScreen();
    connect(&model.layout(), &LayoutState::changed, this, [this] { refresh(); });
    connect(&model.vovi7(), &Vovi7Model::changed, this, [this] { refresh(); });
    connect(&model.modeState(), &AppModeState::modeChanged, this, [this] { refresh(); });
    connect(&model, &AppModel::changed, this, [this] {
        if (model_.toolsMaxHeight() != toolsCap_) rebuildTools();
    });
}

bool ContentView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == browser_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        reportBrowserFrame();
    return QWidget::eventFilter(watched, event);
}

void ContentView::reportBrowserFrame() {
    if (!browser_->isVisible()) return;
    // This view's origin is the top-left corner of the window's content.
    const QRect r = browser_->geometry();
    // The layout moves the browser before this view's own resize handler runs: the fit measures
    // against the height the view has now, not the one stored at the previous resize.
    model_.setWindowHeight(height());
    model_.fitBrowser({double(r.x()), double(r.y()), double(r.width()), double(r.height())});
}

void ContentView::showScreen() {
    const bool exporting = model_.modeState().mode() == AppMode::exportMode;
    for (QWidget* w : {static_cast<QWidget*>(bar_), static_cast<QWidget*>(browser_), static_cast<QWidget*>(deckArea_),
                       noticeSlot_})
        w->setVisible(!exporting);
    // The notice line and the tools area show only with something in them.
    notice_->setVisible(!exporting && model_.notice().has_value());
    tools_->setVisible(!exporting && tools_->maximumHeight() > 0);
    exportScreen_->setVisible(exporting);
    // The player strip shows only while the link is joined.
    if (exporting) linkStrip_->hide();
    else linkStrip_->refresh();
}

void ContentView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::background());
}

void ContentView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A plain store for the model's fit: nobody is notified.
    model_.setWindowHeight(height());
}

ContentView::Tools ContentView::toolsWanted() const {
    Tools t;
    t.rec = model_.vovi7().recPanelShown();
    t.mic = model_.missing().micPanelShown();
    t.fx = model_.fxPanelShown();
    if (t.fx) t.fxShape = EffectPanel::shape(model_);
    t.slide = model_.slideFxShown();
    t.video = model_.lighting().videoShown();
    t.videoSettingsOpen = t.video && model_.lighting().touchFxSettingsOpen();
    t.sampler = model_.wave4().samplerShown();
    // The link's lanes need the width of a horizontal layout.
    t.mpl = model_.mixPointLink().shown() && isHorizontal(model_.layout().layout());
    t.groove = model_.groove().settings().shown && model_.groove().settings().enabled;
    t.decks = int(model_.layout().shownDecks().size());
    return t;
}

void ContentView::rebuildTools() {
    auto* col = static_cast<QVBoxLayout*>(toolsContent_->layout());
    while (QLayoutItem* item = col->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    toolsShown_ = toolsWanted();
    const Tools& t = toolsShown_;
    // Top to bottom as the screen stacks them; each panel is there only while it shows.
    if (t.rec) col->addWidget(new ToolPanel(ToolPanel::Kind::recording, t.decks, toolsContent_));
    if (t.mic) col->addWidget(new ToolPanel(ToolPanel::Kind::microphone, t.decks, toolsContent_));
    if (t.fx) col->addWidget(new EffectPanel(model_, toolsContent_));
    if (t.slide) col->addWidget(new SlideFxPanel(model_, toolsContent_));
    if (t.video) col->addWidget(new VideoPanel(model_, toolsContent_));
    if (t.sampler) col->addWidget(new ToolPanel(ToolPanel::Kind::sampler, t.decks, toolsContent_));
    if (t.mpl) col->addWidget(new ToolPanel(ToolPanel::Kind::mixPointLink, t.decks, toolsContent_));
    if (t.groove) col->addWidget(new ToolPanel(ToolPanel::Kind::groove, t.decks, toolsContent_));
    // The panels' own heights: in an area already on screen new panels show only on the next
    // pass of the event loop, and until then the layout counts them as empty.
    int height = 0;
    for (int i = 0; i < col->count(); ++i) {
        const QWidget* panel = col->itemAt(i)->widget();
        if (!panel) continue;
        const QSize wanted = panel->sizeHint().expandedTo(panel->minimumSizeHint());
        height += wanted.boundedTo(panel->maximumSize()).expandedTo(panel->minimumSize()).height();
        if (i > 0) height += col->spacing();
    }
    if (model_.toolsHeight() != height) model_.setToolsHeight(height);
    // Capped by the fit, the area keeps the cap's height and scrolls with its indicator shown.
    toolsCap_ = model_.toolsMaxHeight();
    const int shown = toolsCap_ ? std::min(height, int(*toolsCap_)) : height;
    tools_->setVerticalScrollBarPolicy(toolsCap_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    tools_->setFixedHeight(shown);
    tools_->setVisible(shown > 0 && model_.modeState().mode() != AppMode::exportMode);
}

void ContentView::rebuildDeckArea() {
    const bool compact = model_.fitLevel() > 1;
    Built now{int(model_.layout().layout()), model_.layout().padsShown(), model_.vovi7().mixerShown(), compact};
    if (deckArea_ && now == built_) return;
    built_ = now;
    auto* col = static_cast<QVBoxLayout*>(layout());
    delete deckArea_;
    const int index = col->indexOf(browser_);
    deckArea_ = makeDeckArea(model_, compact, this);
    col->insertWidget(index, deckArea_);
    deckArea_->setVisible(model_.modeState().mode() != AppMode::exportMode);
}

void ContentView::refresh() {
    bar_->refresh();
    notice_->refresh();
    exportModeMenu_->refresh();
    if (!(toolsWanted() == toolsShown_) || model_.toolsMaxHeight() != toolsCap_) rebuildTools();
    rebuildDeckArea();
    showScreen();
    deckArea_->refresh();
    deckArea_->refreshLive();
    browser_->refresh();
}

}  // namespace sorvane
