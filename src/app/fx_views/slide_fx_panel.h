#pragma once
// The SLIDE FX panel: the engine's two slide effect units, each with three effect places, the
// choice of its two decks, the sampler switch and the touch strip that plays the lit effect.
// It draws the units as the refresh tick published them; every press is one engine command.
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "app/shell/theme.h"
#include "audio/fx/slide_fx.h"

class QAbstractButton;

namespace sorvane {

class AppModel;
class SmallButton;

// The touch strip: a drag sets the position (0 ... 1 across) and touches; letting go untouches.
class SlideFxTouchStrip : public QWidget {
public:
    explicit SlideFxTouchStrip(QWidget* parent = nullptr);
    void setState(float x, bool touching, bool lit);
    // Slider first, touch second; an absent value sends nothing.
    std::function<void(std::optional<bool>, std::optional<float>)> send;
    bool highlighted() const { return touching_ && lit_; }
    // The position a pointer at `x` gives on a strip `width` wide.
    static float position(double x, double width);
    // The marker's leading edge on a strip `width` wide.
    static double markerLeft(double width, float x);
    void dragTo(double x);
    void endDrag();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    float x_ = 0;
    bool touching_ = false;
    bool lit_ = false;
};

class SlideFxPanel : public PanelWidget {
public:
    explicit SlideFxPanel(AppModel& model, QWidget* parent = nullptr);
    void refresh();
    SmallButton* deckButton(int unit, bool second) const;
    SmallButton* samplerButton(int unit) const { return units_[size_t(unit == 2 ? 1 : 0)].sampler; }
    QAbstractButton* effectButton(int unit, int slot) const { return units_[size_t(unit == 2 ? 1 : 0)].effects[size_t(slot)]; }
    SmallButton* selectButton(int unit, int slot) const { return units_[size_t(unit == 2 ? 1 : 0)].selects[size_t(slot)]; }
    SlideFxTouchStrip* strip(int unit) const { return units_[size_t(unit == 2 ? 1 : 0)].strip; }

private:
    struct Unit {
        std::array<SmallButton*, 2> decks{};
        SmallButton* sampler = nullptr;
        std::array<QAbstractButton*, 3> effects{};
        std::array<SmallButton*, 3> selects{};
        SlideFxTouchStrip* strip = nullptr;
        SlideFxState st;
    };
    void send(int unit, const SlideFxControl& c);
    AppModel& model_;
    std::array<Unit, 2> units_;
};

}  // namespace sorvane
