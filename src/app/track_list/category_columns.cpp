#include "app/track_list/category_columns.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollBar>

#include "app/shell/theme.h"
#include "model/browser/browser_pane.h"
#include "model/browser/category_columns.h"
#include "model/app/ui_text.h"

namespace sorvane {

namespace {
using Field = CategoryColumnsModel::Field;
constexpr std::array<Field, 3> kFields = {Field::genre, Field::artist, Field::album};
constexpr std::array<const char*, 3> kTitles = {"library.col.genre", "library.col.artist", "library.col.album"};
// The all-values row carries no value: the selection of "no choice".
constexpr int kAllRole = Qt::UserRole + 1;
}  // namespace

CategoryColumns::CategoryColumns(AppModel* model, BrowserPane& pane, Executor* worker, QWidget* parent)
    : QWidget(parent), state_(new CategoryColumnsModel(model, pane, worker, this)) {
    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QColor background = Theme::panelHigh();
    background.setAlphaF(0.4);
    for (size_t i = 0; i < lists_.size(); ++i) {
        auto* list = new QListWidget(this);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setFont(Theme::font(11));
        list->setFrameShape(QFrame::NoFrame);
        list->setUniformItemSizes(true);
        list->setTextElideMode(Qt::ElideRight);
        list->setStyleSheet(QStringLiteral("QListWidget { background: %1; border-radius: 4px; }").arg(background.name(QColor::HexArgb)));
        lists_[i] = list;
        row->addWidget(list, 1);
        const Field field = kFields[i];
        connect(list, &QListWidget::itemSelectionChanged, this, [this, list, field] {
            if (refreshing_) return;
            const auto items = list->selectedItems();
            if (items.isEmpty() || items.front()->data(kAllRole).toBool()) state_->choose(field, std::nullopt);
            else state_->choose(field, items.front()->text().toStdString());
        });
    }
    connect(state_, &CategoryColumnsModel::valuesChanged, this, &CategoryColumns::refresh);
    connect(&pane, &BrowserPane::queryChanged, this, &CategoryColumns::refresh);
    refresh();
}

CategoryColumns::~CategoryColumns() = default;

void CategoryColumns::refresh() {
    refreshing_ = true;
    const auto& v = state_->values();
    const std::array<const std::vector<std::string>*, 3> values = {&v.genres, &v.artists, &v.albums};
    for (size_t i = 0; i < lists_.size(); ++i) {
        QListWidget* list = lists_[i];
        const auto& chosen = state_->chosen(kFields[i]);
        const int scroll = list->verticalScrollBar() ? list->verticalScrollBar()->value() : 0;
        list->clear();
        auto* all = new QListWidgetItem(ui("category.all", {ui(kTitles[i]).toStdString(), int64_t(values[i]->size())}), list);
        all->setData(kAllRole, true);
        QListWidgetItem* selected = chosen ? nullptr : all;
        for (const auto& value : *values[i]) {
            auto* item = new QListWidgetItem(QString::fromStdString(value), list);
            if (chosen && *chosen == value) selected = item;
        }
        if (selected) selected->setSelected(true);
        list->verticalScrollBar()->setValue(scroll);
    }
    refreshing_ = false;
}

}  // namespace sorvane
