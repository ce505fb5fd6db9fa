#pragma once
// Requests from the keyboard to a deck's panels, which the model cannot reach: show the pads
// panel's memory cue list, focus the grid edit panel's BPM field. A memory list request made while
// no pads panel of that deck is on screen waits for the first one that comes on screen; each
// request is carried out once.
#include <QObject>

#include <set>

namespace sorvane {

class DeckPanelRequests21AI : public QObject {
    Q_OBJECT
public:
    static DeckPanelRequests21AI& shared();

    void requestMemoryPage(int deck);
    void requestBpmField(int deck) { emit bpmField(deck); }
    // A pads panel of the deck takes a waiting request (when it comes on screen or on a post);
    // true when there was one.
    bool takeMemoryPage(int deck) { return pendingMemoryPage_.erase(deck) > 0; }
    const std::set<int>& pendingMemoryPage() const { return pendingMemoryPage_; }

signals:
    void memoryPage(int deck);
    void bpmField(int deck);

private:
    std::set<int> pendingMemoryPage_;
};

}  // namespace sorvane
