#pragma once
// The engine as the controller desks reach it from any thread: commands, published deck state,
// beat maps and the number of decks.
#include <functional>

#include "audio/deck/beat_map.h"
#include "audio/deck/deck_snapshot.h"
#include "audio/engine/engine_command.h"

namespace sorvane {

struct DeskEngine {
    std::function<bool(const EngineCommand&)> send;
    std::function<DeckSnapshot(int deck)> snapshot;
    std::function<bool(const Ref<BeatMap>&, int deck)> setBeatMap;
    int deckCount = 4;
};

}  // namespace sorvane
