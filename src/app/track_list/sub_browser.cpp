#include "app/track_list/sub_browser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/browser/browser_widgets.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "app/track_list/track_table.h"
#include "model/app/app_model.h"
#include "model/browser/browser_pane.h"
#include "model/library/library_controller.h"
#include "model/browser/sub_browser.h"
#include "model/app/ui_text.h"

namespace sorvane {

SubBrowser::SubBrowser(AppModel& model, BrowserPane& pane, QWidget* parent)
    : QWidget(parent), model_(model), pane_(pane) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    auto* label = new QLabel(ui("browser.sub"), this);
    label->setFont(Theme::font(10, QFont::Bold));
    QPalette muted = label->palette();
    muted.setColor(QPalette::WindowText, Theme::muted());
    label->setPalette(muted);
    header->addWidget(label);

    menu_ = new QToolButton(this);
    menu_->setPopupMode(QToolButton::InstantPopup);
    menu_->setAutoRaise(true);
    menu_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    menu_->setMenu(new QMenu(menu_));
    menu_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(menu_->menu(), &QMenu::aboutToShow, this, &SubBrowser::fillMenu);
    header->addWidget(menu_, 1);

    search_ = new SearchBox(pane_, this);
    header->addWidget(search_);
    header->addStretch(1);

    close_ = new QToolButton(this);
    close_->setAutoRaise(true);
    close_->setText(QStringLiteral("\u2715"));
    close_->setToolTip(ui("browser.sub.close"));
    QPalette closeColors = close_->palette();
    closeColors.setColor(QPalette::ButtonText, Theme::muted());
    close_->setPalette(closeColors);
    connect(close_, &QToolButton::clicked, this,
            [this] { model_.library().setPanelShown(LibraryController::Panel::sub, false); });
    header->addWidget(close_);
    column->addLayout(header);

    table_ = new TrackTable(&model_, pane_, this);
    column->addWidget(table_, 1);

    connect(&pane_, &BrowserPane::sourceChanged, this, &SubBrowser::refresh);
    connect(&model_, &AppModel::tracksChanged, this, &SubBrowser::refresh);
    connect(&model_.library(), &LibraryController::storeChanged, this, &SubBrowser::refresh);
    refresh();

    ProbeRegistry& probes = ProbeRegistry::shared();
    probes.contentProbe(QStringLiteral("subBrowser"), this, [] { return QString(); });
    probes.contentProbe(QStringLiteral("subTitle"), menu_, [this] { return title(); });
}

QString SubBrowser::title() const {
    return QString::fromStdString(
        SubBrowserMenuItems::title(pane_.source(), model_.library().store(), int64_t(model_.tracks().size())));
}

void SubBrowser::refresh() { menu_->setText(title()); }

void SubBrowser::fillMenu() {
    QMenu* menu = menu_->menu();
    menu->clear();
    const auto items = SubBrowserMenuItems::build(model_.library().store(), int64_t(model_.tracks().size()),
                                                  false, model_.library().mediaBrowser().iTunes);
    for (const auto& item : items) {
        if (item.kind == SubBrowserItem::Kind::section) {
            menu->addSection(QString::fromStdString(item.label));
            continue;
        }
        const BrowserSource source = item.source;
        menu->addAction(QString::fromStdString(item.label), this, [this, source] { pane_.setSource(source); });
    }
}

}  // namespace sorvane
