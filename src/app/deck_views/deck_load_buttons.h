#pragma once
// The load-to-deck buttons of the track browser's toolbar: one per deck loading may use. With
// three or more a muted label and compact numbered buttons; otherwise one labelled button per deck.
#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;
class QHBoxLayout;

namespace sorvane {

class AppModel;

class DeckLoadButtons : public QWidget {
public:
    // `load` carries out a press for a deck (the browser loads its selection there).
    DeckLoadButtons(AppModel& model, std::function<void(int deck)> load, QWidget* parent = nullptr);
    void refresh();
    const std::vector<int>& decks() const { return decks_; }
    bool compact() const { return decks_.size() >= 3; }
    std::vector<QPushButton*> buttons() const;

private:
    void rebuild();
    AppModel& model_;
    std::function<void(int)> load_;
    std::vector<int> decks_;
    QHBoxLayout* row_;
};

}  // namespace sorvane
