#include <gtest/gtest.h>

#include <cmath>

#include "control/router/app_functions.h"

#include <map>
#include <optional>

namespace app_functions_test {
namespace {

using sorvane::AppFunctions::steppedTempo;

TEST(SteppedTempo, StepSizeFollowsTheRangeAndStopsAtTheEnds) {
    struct Case {
        double position, range;
        int steps;
        double want;
    };
    const std::vector<Case> cases = {
        {0, 0.06, 1, 0.0002 / 0.06},  {0, 0.04, -1, -0.0002 / 0.04}, {0, 0.1, 1, 0.0004 / 0.1},
        {0, 0.999, 2, 0.0008 / 0.999}, {0, 1, 1, 0.005},              {0.5, 2, -4, 0.5 - 0.02 / 2},
        {1, 0.06, 1, 1},               {-1, 0.06, -1, -1},            {0.9999, 1, 1, 1},
        // An unusable range counts as 0.1 with the middle step; a position not finite as 0.
        {0, 0, 1, 0.004},              {0, -0.5, 1, 0.004},           {0, NAN, 1, 0.004},
        {0, INFINITY, 1, 0.004},       {NAN, 0.1, 1, 0.004},          {INFINITY, 0.1, -1, -0.004},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(steppedTempo(c.position, c.range, c.steps), c.want, 1e-12) << c.position << " " << c.range;
}

}  // namespace
}  // namespace app_functions_test

namespace sorvane {
namespace app_functions_test {
namespace {

struct Recorder {
    std::vector<EngineCommand> sent;
    std::map<int, DeckSnapshot> decks;
    DeskEngine engine() {
        DeskEngine e;
        e.send = [this](const EngineCommand& c) {
            sent.push_back(c);
            return true;
        };
        e.snapshot = [this](int d) { return decks[d]; };
        return e;
    }
};

}  // namespace

TEST(AppFunctions, OutcomesAndCommandsWithKnownAnswers) {
    using K = AppFunctions::Outcome::Kind;
    using C = AppFunctionChange::Kind;
    Recorder r;
    r.decks[1].tempoRange = 0.06;
    r.decks[2].tempoRange = 0.10;
    r.decks[2].tempoPosition = 0.999;
    r.decks[3].tempoRange = 0.08;
    HeldSearch search;
    auto run = [&](const std::string& name, std::optional<int> deck, bool down, float value) {
        return AppFunctions::perform(name, deck, down, value, r.engine(), 0.25f, 0.75f, search, 0);
    };
    // The master level: clamped; a value that is no number is ignored, never a muted master.
    auto o = run("MasterLevel", std::nullopt, true, 1.7f);
    ASSERT_EQ(o.kind, K::changed);
    EXPECT_EQ(o.change->level, 1.0f);
    EXPECT_EQ(run("MasterLevel", std::nullopt, true, NAN).kind, K::handled);
    EXPECT_EQ(r.sent.size(), 1u);
    // Curves: 0.24 gives 0, 0.25 gives 1 (halves away from zero), 0.8 gives 2; 0.5 is no isolator.
    for (auto [v, want] : std::vector<std::pair<float, int>>{{0.24f, 0}, {0.25f, 1}, {0.8f, 2}})
        EXPECT_EQ(run("ChFaderCurve", std::nullopt, true, v).change->faderCurve, want) << v;
    EXPECT_FALSE(run("EqCurve", std::nullopt, true, 0.5f).change->on);
    EXPECT_TRUE(run("EqCurve", std::nullopt, true, 0.51f).change->on);
    // Tempo steps by the deck's range.
    EXPECT_NEAR(run("TempoUp", 1, true, 1).change->position, 0.0002 / 0.06, 1e-12);
    EXPECT_EQ(run("TempoIncMedium", 2, true, 1).change->position, 1.0);
    EXPECT_NEAR(run(AppFunctions::keyboardTempoName(-25), 3, true, 1).change->position, -0.03125, 1e-12);
    EXPECT_FALSE(AppFunctions::keyboardTempoAmount("KeyboardTempo.0"));
    EXPECT_FALSE(AppFunctions::keyboardTempoAmount("KeyboardTempo.1001"));
    EXPECT_EQ(run("KeyboardTempo.1001", 1, true, 1).kind, K::notMine);
    // Crossfader assignment for a deck the engine has, and not for one it lacks.
    o = run("CrossfaderAssign.B", 3, true, 1);
    EXPECT_EQ(o.change->kind, C::crossfaderAssign);
    EXPECT_EQ(o.change->side, 1);
    EXPECT_EQ(run("CrossfaderAssign.B", 5, true, 1).kind, K::handled);
    EXPECT_EQ(run("TempoReset", 1, false, 1).kind, K::handled);
    EXPECT_EQ(run("UndoTrackLoad", std::nullopt, true, 1).kind, K::notMine);

    // SEARCH on a paused deck: a short step, continuous search once the delay passed, a stop.
    r.sent.clear();
    const DeskEngine e = r.engine();
    search.button(1, false, true, 10, e);
    EXPECT_TRUE(search.timerArmed(1, false));
    search.tick(10.2, e);
    search.tick(10.4, e);
    search.button(1, false, false, 10.5, e);
    std::vector<std::pair<CommandKind, int>> got;
    for (const auto& c : r.sent)
        got.push_back({c.kind, c.kind == CommandKind::scan ? c.p.deckInt.value : int(c.p.deckBool.on)});
    EXPECT_EQ(got, (std::vector<std::pair<CommandKind, int>>{
                       {CommandKind::msSearch, 0}, {CommandKind::scan, 1}, {CommandKind::scan, 0}}));
}

}  // namespace app_functions_test
}  // namespace sorvane
