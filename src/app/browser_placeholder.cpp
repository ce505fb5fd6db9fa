#include "app/browser_placeholder.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/deck_load_buttons.h"
#include "platform/strings.h"

namespace sorvane {

BrowserPanel::BrowserPanel(AppModel& model, QWidget* parent)
    : Placeholder(QString::fromStdString(L("view.browser")), parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 6, 8, 6);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    // Nothing can be selected until the track list exists, so a press has nothing to load.
    load_ = new DeckLoadButtons(model, {}, this);
    bar->addWidget(load_);
    col->addLayout(bar);
    col->addStretch(1);
    setMinimumHeight(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BrowserPanel::refresh() { load_->refresh(); }

}  // namespace sorvane
