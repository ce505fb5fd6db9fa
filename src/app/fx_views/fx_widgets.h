#pragma once
// The small pieces the effect views share: a borderless menu (a bold label that opens a menu,
// optionally with a plain click of its own), a pop-over window anchored to a control, plain
// captions and dividers, and the opacity of a control that keeps its place while it cannot be used.
#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>

#include <functional>

namespace sorvane {

// A menu drawn without a frame: its label in bold, a small arrow, the menu on a click. With a
// primary action the click plays that instead, and the menu opens from the arrow or a right click.
class FxMenuButton : public QAbstractButton {
public:
    explicit FxMenuButton(QWidget* parent = nullptr, double points = 10);
    // Fills the menu each time it opens (the current choices, checked where they are chosen).
    std::function<void(QMenu&)> fill;
    std::function<void()> primaryAction;
    void setLabel(const QString& label);
    void setLabelColor(const QColor& colour);
    // The label's frame: at least this wide (0: the text's own width), the text at the leading edge.
    void setFrameWidth(int width) {
        frameWidth_ = width;
        updateGeometry();
    }
    // A fresh menu as a click would open it, for tests and for the click itself.
    QMenu* menu();
    void openMenu();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QFont font_;
    QColor colour_;
    int frameWidth_ = 0;
    QPointer<QMenu> menu_;
};

// A pop-over: a frameless window next to its anchor, closed by a click outside it.
class FxPopover : public QFrame {
public:
    FxPopover(QWidget* anchor, QWidget* content);
    void setContent(QWidget* content);
    // Shows it above the anchor (below when there is no room above).
    void present();
    std::function<void()> onClosed;
    QWidget* content() const { return content_; }

protected:
    void hideEvent(QHideEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<QWidget> anchor_;
    QWidget* content_ = nullptr;
};

// A caption in the rounded bold font.
QLabel* fxCaption(const QString& text, double points, const QColor& colour, QWidget* parent);
// A thin line: vertical `length` points high, or horizontal across.
QFrame* fxDivider(bool vertical, int length, QWidget* parent);
// Hides a control while keeping its place in the layout.
void keepPlaceHidden(QWidget& w, bool hidden);

}  // namespace sorvane
