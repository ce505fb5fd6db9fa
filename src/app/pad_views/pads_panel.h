#pragma once
// A deck's performance pads: eight pads of the deck's pad mode (or its memory cue list) above a
// row with the mode menu and the mode's page controls. The panel shows the first of two
// arrangements that fits its width: the normal one, or a wrapped one with short pads and the
// control row on several lines. It follows the deck's published pad pages and publishes its own.
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/decks/pad_panel.h"

class QAbstractButton;
class QLabel;
class QToolButton;

namespace sorvane {

class AppModel;
class MemoryCuePanel;
class PadControlRowLayout;
class PadWidget;
class PadsPanel;

// One arrangement of the panel's content.
class PadsContent : public QWidget {
public:
    PadsContent(PadsPanel& panel, bool wrapped);
    void refresh(const DeckDisplay& display);
    int idealWidth() const;
    int heightFor(int width) const;
    void registerProbes();
    bool wrapped() const { return wrapped_; }
    const std::array<PadWidget*, 8>& pads() const { return pads_; }
    MemoryCuePanel* memory() const { return memory_; }
    PadControlRowLayout* rowLayout() const { return rowLayout_; }
    // The control row's button whose object name is `name` (for tests and the self-check).
    QAbstractButton* button(const QString& name) const;
    QToolButton* modeMenu() const { return modeMenu_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void buildRow(const DeckDisplay& display);
    bool compact() const;
    double regionHeight() const;
    void layoutChildren();

    PadsPanel& panel_;
    bool wrapped_;
    QWidget* grid_;
    MemoryCuePanel* memory_;
    std::array<PadWidget*, 8> pads_{};
    QWidget* row_;
    PadControlRowLayout* rowLayout_;
    QToolButton* modeMenu_ = nullptr;
    std::string rowKey_;
    std::vector<std::function<void()>> rowUpdates_;
    std::vector<std::pair<QString, QWidget*>> rowProbes_;
};

class PadsPanel : public QWidget {
public:
    // `width`: the panel's fixed width in points, padding included (none: it takes the width offered).
    PadsPanel(AppModel& model, int deck, int columns, std::optional<int> width, QWidget* parent = nullptr);
    ~PadsPanel() override;

    // Reads the deck's display and shows it (the steady feed changed, or the refresh tick).
    void refresh();
    // The surrounding layout asks for short pads.
    void setShortPads(bool shortPads);

    AppModel& model() { return model_; }
    int deck() const { return deck_; }
    int columns() const { return columns_; }
    std::optional<int> fixedWidth() const { return width_; }
    bool shortPads() const { return shortPads_; }
    const PadPanelState& state() const { return state_; }
    const DeckDisplay& display() const;
    std::string mode() const;
    // The arrangement shown.
    PadsContent* shown() const;
    PadsContent* variant(bool wrapped) const { return wrapped ? wrapped_ : normal_; }
    QString modeTitle() const;

    // The control row's actions.
    void chooseMode(const std::string& id);
    void stepPage(PadPanelState::Step step);
    void saveMemoryCue();
    void showMemory(bool shown);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void choose();
    void followDeck(bool always);

    AppModel& model_;
    int deck_, columns_;
    std::optional<int> width_;
    bool shortPads_ = false;
    PadPanelState state_;
    std::optional<PadView> followed_;
    PadsContent* normal_;
    PadsContent* wrapped_;
    bool showingWrapped_ = false;
};

// The pads beside a deck in the two-deck horizontal layout: 2 columns, 196 pt.
class GridEditPanel;

// One deck's pads, or its grid edit panel while the deck's grid-edit state says it is shown.
class DeckPadArea : public QWidget {
public:
    DeckPadArea(AppModel& model, int deck, bool shortPads, QWidget* parent = nullptr);
    PadsPanel* pads() const { return pads_; }
    GridEditPanel* grid() const { return grid_; }
    int deck() const { return deck_; }
    void refresh();

private:
    void follow();
    AppModel& model_;
    int deck_;
    PadsPanel* pads_;
    GridEditPanel* grid_;
};

}  // namespace sorvane
