#pragma once
// The TOUCH FX views of the video panel: per target an ON / HOLD row with the choice of its X and
// Y picture effects, the XY pad itself, and one settings group (AV sync, the X axis direction
// and the sound linked to every effect). They hold no state of their own beyond a drag in
// progress: they draw the hub's copy of the engine's pads and act through the hub.
#include <QPointF>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "video/touch_fx.h"

class QAbstractButton;
class QCheckBox;

namespace sorvane {

class AppModel;
class DeckToggle;
class FxMenuButton;
class VideoLightingHub;

class TouchFxControlView : public QWidget {
public:
    TouchFxControlView(AppModel& model, TouchFxTarget target, QWidget* parent = nullptr);
    void refresh();
    DeckToggle* onToggle() const { return on_; }
    DeckToggle* holdToggle() const { return hold_; }
    FxMenuButton* xPicker() const { return x_; }
    FxMenuButton* yPicker() const { return y_; }

private:
    void pressOn();
    void pressHold();
    AppModel& model_;
    TouchFxTarget target_;
    DeckToggle* on_;
    DeckToggle* hold_;
    FxMenuButton* x_;
    FxMenuButton* y_;
};

class TouchFxPad : public QWidget {
public:
    TouchFxPad(AppModel& model, TouchFxTarget target, QWidget* parent = nullptr);
    bool pressed() const { return pressed_; }
    // The touch point's centre as drawn, none while the pad shows no touch.
    std::optional<QPointF> marker() const;
    // A change of the drag at a point in the pad's coordinates, and its end.
    void dragTo(QPointF at);
    void dragEnded();
    std::function<void()> changed;  // after each action, for the panel to redraw its row

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    AppModel& model_;
    TouchFxTarget target_;
    bool pressed_ = false;
};

class TouchFxSettingsView : public QWidget {
public:
    explicit TouchFxSettingsView(AppModel& model, QWidget* parent = nullptr);
    void refresh();
    QAbstractButton* header() const { return header_; }
    bool open() const;
    QCheckBox* avSync() const { return avSync_; }
    QCheckBox* increaseToRight() const { return right_; }
    FxMenuButton* beatPicker(TouchFxX e) const { return beat_[size_t(e)]; }
    FxMenuButton* colourPicker(TouchFxY e) const { return colour_[size_t(e)]; }
    // Called when the group opens or closes: the panel's height changes.
    std::function<void()> resized;

private:
    AppModel& model_;
    QAbstractButton* header_;
    QWidget* body_;
    QCheckBox* avSync_;
    QCheckBox* right_;
    std::array<FxMenuButton*, kTouchFxXCount> beat_{};
    std::array<FxMenuButton*, kTouchFxYCount> colour_{};
};

}  // namespace sorvane
