#include "app/deck_views/deck_load_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "app/shell/probes.h"
#include "app/shell/shell_controls.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "platform/strings.h"

namespace sorvane {

DeckLoadButtons::DeckLoadButtons(AppModel& model, std::function<void(int)> load, QWidget* parent)
    : QWidget(parent), model_(model), load_(std::move(load)) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    refresh();
}

void DeckLoadButtons::refresh() {
    const std::vector<int> decks = model_.loadDecks();
    if (decks == decks_ && row_->count() > 0) return;
    decks_ = decks;
    rebuild();
}

std::vector<QPushButton*> DeckLoadButtons::buttons() const {
    const QList<QPushButton*> found = findChildren<QPushButton*>();
    return {found.begin(), found.end()};
}

void DeckLoadButtons::rebuild() {
    while (QLayoutItem* item = row_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool small = compact();
    row_->setSpacing(small ? 3 : 4);
    if (small) {
        auto* label = makeLabel(QString::fromStdString(L("library.loadToLabel")), 10, QFont::Bold, Theme::muted(), this);
        row_->addWidget(label);
    }
    for (int d : decks_) {
        const QString number = QString::number(d);
        const QString loadTo = QString::fromStdString(L("library.loadTo", {number.toStdString()}));
        auto* b = new QPushButton(small ? number : loadTo, this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(Theme::font(small ? 10 : 11, QFont::Bold));
        if (small) {
            b->setFixedSize(22, 20);
            b->setToolTip(loadTo);
        } else {
            b->setFixedHeight(22);
            ProbeRegistry::shared().contentProbe(QStringLiteral("browserLoad") + number, b, [number] { return number; });
        }
        connect(b, &QPushButton::clicked, this, [this, d] {
            if (load_) load_(d);
        });
        row_->addWidget(b);
    }
}

}  // namespace sorvane
