#pragma once
// Holds the place of the library browser under the decks: a toolbar with the deck load buttons
// over the area the sidebar and track list will fill. It gives up height before any other row.
#include "app/placeholder.h"

namespace sorvane {

class AppModel;
class DeckLoadButtons;

class BrowserPanel : public Placeholder {
public:
    explicit BrowserPanel(AppModel& model, QWidget* parent = nullptr);
    void refresh();
    DeckLoadButtons* loadButtons() const { return load_; }

private:
    DeckLoadButtons* load_;
};

}  // namespace sorvane
