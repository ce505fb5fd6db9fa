#pragma once
// The PLAYER LINK strip at the foot of the performance screen: one box per DJ player and one
// for the mixer while the system is joined to the players' link; nothing (and no room) otherwise.
// Boxes are reordered by dragging one onto another.
#include <QWidget>

#include <optional>
#include <vector>

#include "link/link_strip_layout.h"

namespace sorvane {

class PlayerLinkModel;
class LinkStripOrder;

class LinkPlayerStrip : public QWidget {
public:
    LinkPlayerStrip(PlayerLinkModel& link, LinkStripOrder& order, QWidget* parent = nullptr);
    // Reads the link's status and the order; shows or hides the band.
    void refresh();
    // The boxes' frames in the strip, left to right, as last laid out.
    const std::vector<std::pair<LinkStrip::Item, QRect>>& boxes() const { return boxes_; }
    // The drop of a dragged text onto the box at `at`: true when it was a box of this strip.
    bool dropText(const QString& text, QPoint at);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    void layoutBoxes();
    std::optional<size_t> boxAt(QPoint at) const;
    void paintPlayer(QPainter& p, const QRect& r, uint8_t id);
    void paintMixer(QPainter& p, const QRect& r);

    PlayerLinkModel& link_;
    LinkStripOrder& order_;
    std::optional<LinkServiceStatus> shown_;
    std::vector<std::pair<LinkStrip::Item, QRect>> boxes_;
    std::optional<int64_t> dropTarget_;
    QPoint pressAt_;
    std::optional<size_t> pressed_;
};

}  // namespace sorvane
