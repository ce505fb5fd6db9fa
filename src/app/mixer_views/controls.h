#pragma once
// The small controls every deck and mixer view shares: text, round, repeating and momentary
// buttons, the rotary knob, the vertical and horizontal faders and the 15-segment channel meter.
// None of them reads the model: the owner passes values in (`set...` only shows) and acts on the
// callbacks. A control never lights from its own click.
#include <QAbstractButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/shell/glyphs.h"

namespace sorvane {

class AppModel;

// A compact text button: one action per click, an active (lit) look.
class SmallButton : public QAbstractButton {
public:
    SmallButton(const QString& label, bool compact = false, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    void setActive(bool active);
    bool active() const { return active_; }
    bool compact() const { return compact_; }
    std::function<void()> action;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool compact_;
    bool active_ = false;
};

// A 44-point round symbol button, tinted while active.
class RoundButton : public QAbstractButton {
public:
    RoundButton(Glyph glyph, QColor tint, const QString& help, QWidget* parent = nullptr);
    void setGlyph(Glyph glyph);
    Glyph glyph() const { return glyph_; }
    void setActive(bool active);
    bool active() const { return active_; }
    std::function<void()> action;
    QSize sizeHint() const override { return {44, 44}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Glyph glyph_;
    QColor tint_;
    bool active_ = false;
};

// A text button that acts at once on press, again 0.4 s later and then every 50 ms (plus the
// action's own time) until the release.
class RepeatButton : public QWidget {
public:
    static constexpr int kFirstDelayMs = 400;
    static constexpr int kRepeatMs = 50;
    RepeatButton(const QString& label, const QString& help, QWidget* parent = nullptr);
    std::function<void()> action;
    bool holding() const { return holding_; }
    QString label() const { return label_; }
    // The wait before the next repeat, none while idle.
    std::optional<int> pendingMs() const;
    // The repeat timer ran out: act, then wait the repeat interval. Public for tests.
    void repeatDue();
    void press();
    void release();
    QSize sizeHint() const override { return {30, 20}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QString label_;
    bool holding_ = false;
    QTimer timer_;
};

// A momentary button: onChange(true) on press, onChange(false) on release, wherever the pointer
// goes in between. Lit while pressed or while the owner says it is active.
class HoldButton : public QWidget {
public:
    HoldButton(const QString& title, QColor tint, bool compact, QWidget* parent = nullptr);
    void setActive(bool active);
    bool active() const { return active_; }
    bool pressed() const { return pressed_; }
    bool lit() const { return pressed_ || active_; }
    std::function<void(bool)> onChange;
    void press();
    void release();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QString title_;
    QColor tint_;
    bool compact_;
    bool active_ = false;
    bool pressed_ = false;
};

// The rotary control: a 270 degree arc with a pointer, an optional caption (which may be a button),
// 150 points of vertical drag for the whole range, a double-click to the reset value.
class Knob : public QWidget {
public:
    struct Options {
        QString label;
        QColor tint;
        double size = 24;
        float resetValue = 0.5f;
        bool enabled = true;
        std::function<void()> labelAction;
        QString help;  // the caption button's help ("mixer.bandOff.help" for the EQ knobs)
    };
    Knob(Options options, QWidget* parent = nullptr);
    std::function<void(float)> onChange;

    void setValue(float value);  // shows, does not report
    float value() const { return value_; }
    void setEnabledKnob(bool enabled);
    bool enabledKnob() const { return options_.enabled; }
    void setLabelLit(bool lit);
    bool labelLit() const { return labelLit_; }
    void setLabel(const QString& label);
    // Full opacity while enabled or while the caption is lit; else 0.45.
    bool dimmed() const { return !options_.enabled && !labelLit_; }
    std::optional<float> dragStart() const { return start_; }

    // The value a drag reports: `start` moved by `dy` points (down is positive), within 0...1.
    static float dragValue(float start, double dy);
    // The pointer's angle in degrees (0 straight up, clockwise positive) and the value arc's sweep.
    static double pointerDegrees(float value);

    QRectF faceRect() const;
    QRectF captionRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void updateHelp();
    bool onFace(const QPointF& p) const;
    void report(float v);

    Options options_;
    float value_ = 0;
    bool labelLit_ = false;
    std::optional<float> start_;
    double pressY_ = 0;
    bool captionPressed_ = false;
};

// A 22-point wide vertical slider; the handle's centre follows the pointer.
class VerticalFader : public QWidget {
public:
    VerticalFader(double height, QWidget* parent = nullptr);
    std::function<void(float)> onChange;
    std::function<void()> onDoubleClick;  // none: a double-click acts as a press
    void setValue(float value);
    float value() const { return value_; }
    // The value at a pointer y (from the top) in a fader `h` high.
    static float valueAt(double y, double h);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    double height_;
    float value_ = 0;
};

// A horizontal slider whose size the owner gives; a double-click centres it.
class HorizontalFader : public QWidget {
public:
    explicit HorizontalFader(QWidget* parent = nullptr);
    // Receives every new position; the fader shows it at once, as a two-way binding does.
    std::function<void(double)> onChange;
    void setValue(double value);
    double value() const { return value_; }
    static double valueAt(double x, double w);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void set(double v);
    double value_ = 0.5;
};

// 15 segments of 5 x 3.5 points from -48 dB to full scale; no peak hold of its own.
class ChannelMeter : public QWidget {
public:
    static constexpr int kSegments = 15;
    explicit ChannelMeter(QWidget* parent = nullptr);
    void setLevel(float level);
    float level() const { return level_; }
    static double fraction(float level);
    static bool lit(int segment, float level);
    static QColor segmentColour(int segment, bool lit);
    QSize sizeHint() const override { return {5, 74}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    float level_ = 0;
};

// The channel meter of one deck, fed from the live deck feed at the refresh tick.
class LiveChannelMeter : public ChannelMeter {
public:
    LiveChannelMeter(AppModel& model, int deck, QWidget* parent = nullptr);
    void refreshLive();
    // The level a deck shows: its snapshot's pre-fader peak, 0 without one or beyond the feed.
    static float levelOf(AppModel& model, int deck);

private:
    AppModel& model_;
    int deck_;
};

}  // namespace sorvane
