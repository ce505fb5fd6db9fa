#pragma once
// Small controls of the shell: the tinted button of the deck rows and the global bar, the master
// level knob, the master meter, the status chips and the wall clock.
#include <QAbstractButton>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "app/shell/glyphs.h"

namespace sorvane {

// A label in a theme font and colour.
QLabel* makeLabel(const QString& text, double points, QFont::Weight weight, const QColor& colour,
                  QWidget* parent = nullptr);
void setTextColour(QWidget& w, const QColor& colour);

// A one-line label that ends in an ellipsis when it does not fit; its text stays whole.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// A plain rounded button: the tint with black text while on, `Theme::panelHigh` with
// `Theme::text` while off. Shows a text or a glyph.
class TintButton : public QAbstractButton {
public:
    TintButton(const QString& text, QColor tint, QWidget* parent = nullptr);
    TintButton(Glyph glyph, QColor tint, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    void setTint(const QColor& tint);
    void setGlyph(Glyph glyph);
    void setMinimumBox(QSize box) { minimum_ = box; updateGeometry(); }
    void setPointSize(double points);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor tint_;
    bool on_ = false;
    std::optional<Glyph> glyph_;
    QSize minimum_{20, 20};
    double points_ = 9;
};

// The master level knob of the global bar: drag up or down to turn, double-click to reset.
class LevelKnob : public QWidget {
public:
    LevelKnob(int size, QColor tint, float reset, QWidget* parent = nullptr);
    float value() const { return value_; }
    void setValue(float v);  // shows, does not report
    std::function<void(float)> changed;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    QColor tint_;
    float reset_;
    float value_ = 0;
    double dragY_ = 0;
    float dragStart_ = 0;
};

// The master meter: 16 segments lit by the level in decibels from -48 to 0.
class MasterMeter : public QWidget {
public:
    explicit MasterMeter(QWidget* parent = nullptr);
    void setLevel(float level);
    float level() const { return level_; }
    // The fraction of the meter a linear level fills, and whether segment i (0...15) is lit.
    static double fill(float level);
    static bool lit(int segment, float level);
    static QColor segmentColour(int segment, bool lit);
    // The first and last of `count` segments that light or go out between two levels, if any: a
    // meter repaints only those, so a level moving within a segment costs nothing.
    static std::optional<std::pair<int, int>> changedSegments(int count, float from, float to,
                                                              bool (*lit)(int, float));
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    float level_ = 0;
};

// A dot, a symbol and (unless compact) a status text.
class StatusChip : public QWidget {
public:
    StatusChip(Glyph icon, QWidget* parent = nullptr);
    void set(const QString& text, const std::optional<QString>& detail, bool live);
    void setCompact(bool compact);
    bool compact() const { return compact_; }
    bool live() const { return live_; }
    QString text() const { return text_->text(); }
    // Whether the text is on screen: a chip that keeps its words while down shows them compact too.
    bool wordsShown() const { return !text_->isHidden(); }
    // A chip whose thing is down says so in words at every width, in the warning colour (the
    // audio chip: no sound is not something a grey dot may hide).
    void setWordsWhenDown(bool on);
    int widthFor(bool compact) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    GlyphView* icon_;
    QLabel* text_;
    bool hidesText(bool compact) const { return compact && !(wordsWhenDown_ && !live_); }
    void showState();
    bool compact_ = false;
    bool live_ = false;
    bool wordsWhenDown_ = false;
};

// The wall clock: hour and minute in the user's locale, once a second.
class WallClock : public QLabel {
public:
    explicit WallClock(QWidget* parent = nullptr);
    void tick();

private:
    QTimer timer_;
};

}  // namespace sorvane
