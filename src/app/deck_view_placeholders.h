#pragma once
// The deck and mixer views still to come, each holding its place at the size it will take.
#include <vector>

#include "app/placeholder.h"

namespace sorvane {

QString deckCaption(const char* key, int deck);
QString decksCaption(const char* key, const std::vector<int>& decks);

// The feature panels of the tools area (effects first).
class EffectPanel : public Placeholder {
public:
    explicit EffectPanel(QWidget* parent = nullptr);
};

}  // namespace sorvane
