#include <gtest/gtest.h>

#include "model/app/prompter.h"

namespace prompter_test {
namespace {

using sorvane::FilePanel;
using sorvane::Prompt;
using sorvane::PromptAnswer;
using sorvane::ScriptedPrompter;
using sorvane::TextPrompt;

TEST(ScriptedPrompter, AnswersInOrderThenAsEscapeWould) {
    ScriptedPrompter p;
    p.answerButton(1);
    p.answer({0, true});
    Prompt q;
    q.buttons = {"Quit", "Cancel"};
    q.cancelButton = 1;
    std::vector<PromptAnswer> got;
    for (int i = 0; i < 3; ++i) p.ask(q, [&](PromptAnswer a) { got.push_back(a); });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].button, 1);
    EXPECT_EQ(got[1].button, 0);
    EXPECT_TRUE(got[1].suppress);
    EXPECT_EQ(got[2].button, 1);  // script dry: the cancel button
    EXPECT_FALSE(got[2].suppress);
    EXPECT_EQ(p.asked().size(), 3u);

    std::vector<std::vector<std::string>> files;
    p.answerFiles({"/a.mp3", "/b.mp3"});
    for (int i = 0; i < 2; ++i) p.choose(FilePanel{}, [&](std::vector<std::string> f) { files.push_back(f); });
    EXPECT_EQ(files[0].size(), 2u);
    EXPECT_TRUE(files[1].empty());

    std::vector<std::pair<bool, std::string>> texts;
    p.answerText(true, "Warm-up");
    for (int i = 0; i < 2; ++i)
        p.askText(TextPrompt{}, [&](bool ok, std::string t) { texts.emplace_back(ok, t); });
    EXPECT_EQ(texts[0], std::make_pair(true, std::string("Warm-up")));
    EXPECT_FALSE(texts[1].first);
}

}  // namespace
}  // namespace prompter_test
