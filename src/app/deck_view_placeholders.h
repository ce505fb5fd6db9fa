#pragma once
// The deck and mixer views still to come, each holding its place at the size it will take.
#include <vector>

#include "app/placeholder.h"

namespace sorvane {

QString deckCaption(const char* key, int deck);
QString decksCaption(const char* key, const std::vector<int>& decks);

// The pads beside a deck in the two-deck horizontal layout (2 columns, 196 pt).
class DeckPadArea : public Placeholder {
public:
    DeckPadArea(int deck, QWidget* parent = nullptr) : Placeholder(deckCaption("view.pads", deck), parent) {
        setFixedSize(196, 236);
    }
};

// A deck's performance pads with 4 columns, at a fixed width or the width given.
class PadsPanel : public Placeholder {
public:
    PadsPanel(int deck, int width, QWidget* parent = nullptr) : Placeholder(deckCaption("view.pads", deck), parent) {
        setFixedHeight(110);
        if (width > 0) setFixedWidth(width);
        else setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
};

// The feature panels of the tools area (effects first).
class EffectPanel : public Placeholder {
public:
    explicit EffectPanel(QWidget* parent = nullptr);
};

}  // namespace sorvane
