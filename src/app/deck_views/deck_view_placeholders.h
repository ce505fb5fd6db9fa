#pragma once
// The deck and mixer views still to come, each holding its place at the size it will take.
#include <vector>

#include "app/shell/placeholder.h"

namespace sorvane {

QString deckCaption(const char* key, int deck);
QString decksCaption(const char* key, const std::vector<int>& decks);

// The feature panels of the tools area still to come, at the height each will take for the
// shown decks.
class ToolPanel : public Placeholder {
public:
    enum class Kind { recording, microphone, slideFx, sampler, mixPointLink, groove };
    ToolPanel(Kind kind, int decks, QWidget* parent = nullptr);
    static int heightFor(Kind kind, int decks);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace sorvane
