#include "app/deck_view_placeholders.h"

#include <QStringList>

#include "platform/strings.h"

namespace sorvane {

QString deckCaption(const char* key, int deck) { return QString::fromStdString(L(key)) + QStringLiteral(" %1").arg(deck); }

QString decksCaption(const char* key, const std::vector<int>& decks) {
    QStringList numbers;
    for (int d : decks) numbers << QString::number(d);
    return QString::fromStdString(L(key)) + QStringLiteral(" ") + numbers.join(QStringLiteral(" \u00B7 "));
}

EffectPanel::EffectPanel(QWidget* parent) : Placeholder(QString::fromStdString(L("view.effects")), parent) {
    setFixedHeight(96);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace sorvane
