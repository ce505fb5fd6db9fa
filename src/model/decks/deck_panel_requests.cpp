#include "model/decks/deck_panel_requests.h"

namespace sorvane {

DeckPanelRequests21AI& DeckPanelRequests21AI::shared() {
    static DeckPanelRequests21AI* requests = new DeckPanelRequests21AI;
    return *requests;
}

void DeckPanelRequests21AI::requestMemoryPage(int deck) {
    if (deck < 1 || deck > 4) return;  // no panel could ever take it
    pendingMemoryPage_.insert(deck);
    emit memoryPage(deck);
}

}  // namespace sorvane
