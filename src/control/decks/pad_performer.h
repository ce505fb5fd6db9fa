#pragma once
// The keyboard side of the sampler's pad performer: which hot cue each deck plays on the keyboard
// pad screen, each deck's keyboard page and the layout, and the playing of a keyboard pad. Any
// thread; one lock guards the state.
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "audio/engine/engine_command.h"
#include "control/keyboard/keyboard_screen.h"

namespace sorvane {

class PadPerformer {
public:
    using Send = std::function<void(const EngineCommand&)>;
    explicit PadPerformer(Send send, int deckCount = 4) : send_(std::move(send)), deckCount_(deckCount) {}

    // The hot-cue slot a deck plays on the keyboard; none while the deck is choosing one.
    std::optional<int> keyboardCue(int deck) const;
    std::map<int, int> keyboard() const;
    void chooseKeyboardCue(int deck, int slot);
    int keyboardScale() const;
    void setKeyboardScale(int scale);
    // The deck's page, 1...5: its own, else 3 in the straight layout and 2 in the default one.
    int keyboardPageNow(int deck) const;
    void keyboardPageStep(int step, int deck);
    // Plays (down) or releases the entry of pad `index` on `page` at the deck's chosen cue.
    void keyboardScreen(int index, int page, int deck, bool down);
    // Entering the keyboard mode (also from itself) forgets the deck's chosen cue.
    void modeChanged(int deck, const std::string& from, const std::string& to);

private:
    Send send_;
    int deckCount_;
    mutable std::mutex lock_;
    std::map<int, int> keyboard_;
    std::map<int, int> page_;
    int scale_ = 0;
};

}  // namespace sorvane
