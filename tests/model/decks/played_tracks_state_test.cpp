#include <gtest/gtest.h>

#include "model/model_harness.h"
#include "model/decks/played_tracks_state.h"

namespace sorvane {
namespace played_tracks_state_test {
namespace {

using namespace sorvane::test;

TEST(PlayedTracksStateTest, MarksPersistAndAResetAsksFirst) {
    Harness h;
    Defaults& d = h.defaults();
    {
        PlayedTracksState played(d);
        int changes = 0;
        QObject::connect(&played, &PlayedTracksState::changed, [&] { ++changes; });
        played.historyAdded("/m/a.mp3");
        played.historyAdded("/m/./a.mp3");  // the same file: nothing written
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(played.isColoured("/m/a.mp3"));
        played.setColouring(false);
        EXPECT_FALSE(played.isColoured("/m/a.mp3"));
        EXPECT_EQ(played.marks().played.size(), 1u);  // the played set is kept
    }
    PlayedTracksState again(d);  // read back from the defaults
    EXPECT_FALSE(again.marks().colouring);
    EXPECT_EQ(again.marks().played.size(), 1u);
    ScriptedPrompter prompter;
    prompter.answerButton(1);  // cancel
    again.askReset(prompter);
    EXPECT_EQ(again.marks().played.size(), 1u);
    prompter.answerButton(0);
    again.askReset(prompter);
    EXPECT_TRUE(again.marks().played.empty());
    EXPECT_TRUE(again.marks().colouring);  // on again, though it was off
    EXPECT_EQ(prompter.asked().size(), 2u);
}

}  // namespace
}  // namespace played_tracks_state_test
}  // namespace sorvane
