#include <gtest/gtest.h>

#include "model/audio_session.h"
#include "platform/defaults.h"

using namespace sorvane;

TEST(AudioSession, WithoutADeviceTheEngineRunsOnTheNullDeviceAndStopsCleanly) {
    AudioSession session(std::make_unique<TestAudioBackend>(), NullAudioBackend::Clock::manual);
    auto defaults = Defaults::inMemory();
    defaults->set("audioOutput", std::string("a device that is not there"));
    session.start(*defaults);
    ASSERT_TRUE(session.running());
    EXPECT_TRUE(session.onNullDevice());
    ASSERT_NE(session.engine(), nullptr);
    EXPECT_EQ(session.engine()->deckCount(), 4);
    EXPECT_DOUBLE_EQ(session.engine()->sampleRate(), 44100);

    // Commands drain although no device plays.
    session.engine()->send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    EXPECT_EQ(session.nullBackend().pump(512), 512);
    EXPECT_GT(session.engine()->blocksRendered(), 0);
    session.tick();

    session.stop();
    EXPECT_FALSE(session.running());
    EXPECT_EQ(session.nullBackend().pump(512), 0);
}
