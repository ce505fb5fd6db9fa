#include "app/shell/placeholder.h"

#include <QPainter>

namespace sorvane {

Placeholder::Placeholder(QString caption, QWidget* parent) : PanelWidget(parent), caption_(std::move(caption)) {}

void Placeholder::paintEvent(QPaintEvent* e) {
    PanelWidget::paintEvent(e);
    QPainter p(this);
    p.setFont(Theme::font(10, QFont::Bold));
    p.setPen(Theme::faint());
    p.drawText(QRectF(rect()).adjusted(8, 6, -8, -6), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               caption_.toUpper());
}

}  // namespace sorvane
