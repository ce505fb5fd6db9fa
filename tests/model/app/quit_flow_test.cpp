#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/app/quit_flow.h"
#include "platform/strings.h"

namespace quit_flow_test {
namespace {

using namespace sorvane;

// Keeps the question open until the test answers.
class HeldPrompter : public Prompter {
public:
    void ask(const Prompt& p, std::function<void(PromptAnswer)> done) override {
        asked.push_back(p);
        pending = std::move(done);
    }
    void choose(const FilePanel&, std::function<void(std::vector<std::string>)> done) override { done({}); }
    void askText(const TextPrompt&, std::function<void(bool, std::string)> done) override { done(false, {}); }
    void answer(int button) {
        auto done = std::move(pending);
        pending = nullptr;
        done({button, false});
    }
    std::vector<Prompt> asked;
    std::function<void(PromptAnswer)> pending;
};

auto noVariables() {
    return [](const char*) { return false; };
}

TEST(QuitQuestion, AsksOnlyWhenSomethingWouldBeCutOff) {
    struct Case {
        bool recording, playing;
        QuitQuestion want;
    } cases[] = {{false, false, QuitQuestion::none},
                 {false, true, QuitQuestion::playing},
                 {true, false, QuitQuestion::recording},
                 {true, true, QuitQuestion::recording}};
    for (const Case& c : cases) EXPECT_EQ(quitQuestion({c.recording, c.playing}), c.want);

    const Prompt recording = quitPrompt(QuitQuestion::recording);
    EXPECT_EQ(recording.title, L("app.quit.recording"));
    EXPECT_TRUE(recording.message.empty());
    EXPECT_EQ(recording.buttons, (std::vector<std::string>{L("common.yes"), L("common.no")}));
    const Prompt playing = quitPrompt(QuitQuestion::playing);
    EXPECT_EQ(playing.message, L("app.quit.confirm"));
}

TEST(QuitFlow, OnlyYesQuitsAndASecondRequestOpensNoSecondQuestion) {
    HeldPrompter prompter;
    QuitFlow flow(prompter, noVariables());
    QuitActivity activity{false, true};
    flow.setActivity([&] { return activity; });
    int terminated = 0;
    auto terminate = [&] { ++terminated; };

    EXPECT_EQ(flow.request(terminate), QuitFlow::Outcome::asking);
    EXPECT_EQ(flow.request(terminate), QuitFlow::Outcome::alreadyAsking);
    EXPECT_EQ(prompter.asked.size(), 1u);
    prompter.answer(1);  // No
    EXPECT_EQ(terminated, 0);
    EXPECT_FALSE(flow.asking());

    EXPECT_EQ(flow.request(terminate), QuitFlow::Outcome::asking);
    prompter.answer(0);  // Yes
    EXPECT_EQ(terminated, 1);

    // Dismissed without a choice: stays.
    EXPECT_EQ(flow.request(terminate), QuitFlow::Outcome::asking);
    prompter.answer(-1);
    EXPECT_EQ(terminated, 1);

    // Nothing plays: no question.
    activity.playing = false;
    EXPECT_EQ(flow.request(terminate), QuitFlow::Outcome::terminated);
    EXPECT_EQ(terminated, 2);
    EXPECT_EQ(prompter.asked.size(), 3u);
}

TEST(QuitFlow, QuitsWithoutAskingBeforeTheModelAndUnderTheDemoOrSelfCheck) {
    for (const char* variable : {"SV_PERF_DEMO", "SV_LAYOUT_CHECK", ""}) {
        HeldPrompter prompter;
        const std::string set = variable;
        QuitFlow flow(prompter, [set](const char* name) { return name == set; });
        int terminated = 0;
        if (!set.empty()) flow.setActivity([] { return QuitActivity{true, true}; });
        // "" leaves the activity unset: no model yet.
        EXPECT_EQ(flow.request([&] { ++terminated; }), QuitFlow::Outcome::terminated) << variable;
        EXPECT_EQ(terminated, 1);
        EXPECT_TRUE(prompter.asked.empty());
    }
}

TEST(QuitFlow, AScriptedAnswerComesBackAtOnce) {
    ScriptedPrompter prompter;
    QuitFlow flow(prompter, noVariables());
    flow.setActivity([] { return QuitActivity{true, false}; });
    int terminated = 0;
    EXPECT_EQ(flow.request([&] { ++terminated; }), QuitFlow::Outcome::cancelled);  // Escape: No
    prompter.answerButton(0);
    EXPECT_EQ(flow.request([&] { ++terminated; }), QuitFlow::Outcome::terminated);
    EXPECT_EQ(terminated, 1);
    ASSERT_EQ(prompter.asked().size(), 2u);
    EXPECT_EQ(prompter.asked()[0].title, L("app.quit.recording"));
}

}  // namespace
}  // namespace quit_flow_test
