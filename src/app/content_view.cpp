#include "app/content_view.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "app/browser_panel.h"
#include "app/deck_layouts.h"
#include "app/deck_view_placeholders.h"
#include "app/global_bar.h"
#include "app/probes.h"
#include "app/theme.h"
#include "model/app_model.h"

namespace sorvane {

ContentView::ContentView(AppModel& model, BatteryMonitor& battery, QWidget* parent) : QWidget(parent), model_(model) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);
    bar_ = new GlobalBar(model, battery, this);
    col->addWidget(bar_);
    notice_ = new NoticeStrip(model, this);
    col->addWidget(notice_);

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
    rebuildTools();
    rebuildDeckArea();
    connect(&model.layout(), &LayoutState::changed, this, [this] { refresh(); });
    connect(&model.vovi7(), &Vovi7Model::changed, this, [this] { refresh(); });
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

void ContentView::rebuildTools() {
    auto* col = static_cast<QVBoxLayout*>(toolsContent_->layout());
    while (QLayoutItem* item = col->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    fxShown_ = model_.fxPanelShown();
    // Of the feature panels only the effect panel's place exists yet; each panel decides whether it shows.
    if (fxShown_) col->addWidget(new EffectPanel(toolsContent_));
    const int natural = int(std::ceil(toolsContent_->sizeHint().height()));
    const int height = fxShown_ ? natural : 0;
    if (model_.toolsHeight() != height) model_.setToolsHeight(height);
    tools_->setFixedHeight(height);
    tools_->setVisible(height > 0);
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
}

void ContentView::refresh() {
    bar_->refresh();
    notice_->refresh();
    if (model_.fxPanelShown() != fxShown_) rebuildTools();
    rebuildDeckArea();
    deckArea_->refresh();
    deckArea_->refreshLive();
    browser_->refresh();
}

}  // namespace sorvane
