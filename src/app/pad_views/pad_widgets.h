#pragma once
// The performance pads: the general pad (hot cue, beat jump, beat loop, key shift), the PAD FX
// pad, the keyboard screen's pad, the sampler-style pad and the stem pad. A pad presses on
// mouse-down and releases on mouse-up; a pad that is hidden, destroyed or loses the mouse while
// held releases what its press started, so nothing stays held.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "model/decks/pad_content.h"
#include "model/decks/pad_panel.h"

namespace sorvane {

class AppModel;
struct DeckDisplay;

class PadWidget : public QWidget {
public:
    PadWidget(AppModel& model, int deck, QWidget* parent = nullptr);
    ~PadWidget() override;
    bool pressed() const { return pressed_; }
    bool hovering() const { return hovering_; }
    // New inputs from the panel at a refresh.
    virtual void setInputs(const PadCell& cell, const DeckDisplay& display) = 0;
    virtual PadCell::Kind kind() const = 0;
    // The pad's height: short pads 22 pt, else 28.
    void setShort(bool shortPads);
    void setCompact(bool compact);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The press; none when the pad takes no press, else what releases it (empty: nothing to
    // send on release). Not called again until that release.
    using Release = std::optional<std::function<void()>>;
    virtual Release press() = 0;
    // A click that pressed nothing ends here (the PAD FX editor opens so).
    virtual void releasedWithoutPress() {}
    // A click on a mark of the pad that takes precedence over the press; true when taken.
    virtual bool clickMark(const QPointF&) { return false; }
    void releaseHeld();

    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool event(QEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

    void paintFrame(QPainter& p, const QColor& fill, const QColor& border) const;

    QPointer<AppModel> model_;
    int deck_;
    bool short_ = false, compact_ = false;

private:
    bool pressed_ = false, hovering_ = false;
    std::function<void()> release_;
};

// Hot cue, beat jump, beat loop and key shift.
class DeckPadView : public PadWidget {
public:
    using PadWidget::PadWidget;
    void setInputs(const PadCell& cell, const DeckDisplay& display) override;
    PadCell::Kind kind() const override { return PadCell::Kind::pad; }
    const PadContent& content() const { return content_; }
    const PadCell& cell() const { return cell_; }
    QRectF deleteMarkRect() const;
    QRectF loopMarkRect() const;
    bool deleteMarkShown() const;

protected:
    Release press() override;
    bool clickMark(const QPointF& at) override;
    void paintEvent(QPaintEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void updateHelp();
    PadCell cell_;
    PadContent content_;
    std::optional<DeckSnapshot> snapshot_;
    QColor badge_;
    std::optional<std::string> comment_;
};

class PadFxPadView : public PadWidget {
public:
    using PadWidget::PadWidget;
    void setInputs(const PadCell& cell, const DeckDisplay& display) override;
    PadCell::Kind kind() const override { return PadCell::Kind::padFx; }
    int slot() const { return slot_; }
    // The editor is open: a click in the PAD FX edit mode opens it in a pop-over at the pad.
    bool editing() const { return editing_; }
    QWidget* editor() const;
    void closeEditor();

protected:
    Release press() override;
    void releasedWithoutPress() override;
    void paintEvent(QPaintEvent*) override;

private:
    int slot_ = 0;
    bool editing_ = false;
    QPointer<QWidget> editor_;
};

// A keyboard screen pad: the hot-cue choosing pad until the deck has a cue, then a key pad.
class KeyboardScreenPadView : public PadWidget {
public:
    using PadWidget::PadWidget;
    void setInputs(const PadCell& cell, const DeckDisplay& display) override;
    PadCell::Kind kind() const override { return PadCell::Kind::keyboard; }
    bool choosing() const { return !cue_; }
    QString text() const;

protected:
    Release press() override;
    void paintEvent(QPaintEvent*) override;

private:
    int index_ = 0;
    std::optional<int> cue_;
    KeyPadContent key_;
    PadContent choose_;
    std::optional<DeckSnapshot> snapshot_;
};

// A pad of the sampler-style modes: its press goes to the sampler's pad performer through the
// model; it shows its pad number.
class Wave4PadView : public PadWidget {
public:
    using PadWidget::PadWidget;
    void setInputs(const PadCell& cell, const DeckDisplay& display) override;
    PadCell::Kind kind() const override { return PadCell::Kind::sampler; }

protected:
    Release press() override;
    void paintEvent(QPaintEvent*) override;

private:
    int index_ = 0;
    bool loaded_ = false;
};

// A stem pad: stems are not built yet, so the pad is shown dimmed and does nothing.
class StemPadView : public PadWidget {
public:
    StemPadView(AppModel& model, int deck, QWidget* parent = nullptr);
    void setInputs(const PadCell& cell, const DeckDisplay& display) override;
    PadCell::Kind kind() const override { return PadCell::Kind::stems; }

protected:
    Release press() override { return std::nullopt; }
    void paintEvent(QPaintEvent*) override;

private:
    int index_ = 0;
};

PadWidget* makePadWidget(PadCell::Kind kind, AppModel& model, int deck, QWidget* parent);

}  // namespace sorvane
