#include "app/library_panels/library_panel_frame.h"

#include <QPainter>
#include <QPainterPath>

#include "app/shell/theme.h"

namespace sorvane {

LibraryPanelFrame::LibraryPanelFrame(QWidget* parent) : QWidget(parent) {}

void LibraryPanelFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    QColor fill = Theme::panelHigh();
    fill.setAlphaF(0.5);
    p.fillPath(path, fill);
}

QLabel* LibraryPanelText::label(const QString& text, double size, bool muted, QWidget* parent, bool bold) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSizeF(size);
    f.setBold(bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, muted ? Theme::muted() : Theme::text());
    l->setPalette(pal);
    return l;
}

}  // namespace sorvane
