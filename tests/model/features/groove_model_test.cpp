#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/features/groove_model.h"
#include "platform/atomic_file.h"
#include "platform/json.h"
#include "support/synth.h"

namespace sorvane {
namespace groove_model_test {
namespace {

// A settings file nested 100,000 levels deep (200 KB) was once kept whole and written back
// recursively on the next save, which overflowed the stack. It reads as unreadable and is moved
// aside like any other damaged record.
TEST(GrooveSettingsFile, DeepNestingIsUnreadableAndTheSaveHolds) {
    test::TempDir dir;
    const std::string deep = "{\"decks\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    ASSERT_TRUE(writeFileAtomically(dir.path() / "settings.json", deep));
    GrooveModel m(dir.path());
    EXPECT_EQ(m.settings(), GrooveModel::Settings{});
    m.setShown(true);
    EXPECT_EQ(readFile(dir.path() / "settings.unreadable.json").value(), deep);
    auto saved = parseJson(readFile(m.file()).value());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->at("shown"), true);
    // The deep list is not written back: the decks are the four defaults.
    ASSERT_TRUE(saved->contains("decks"));
    EXPECT_EQ(saved->at("decks").size(), 4u);
}

// The damaged file is moved aside as the model starts, said once; a save that fails is said too.
TEST(GrooveSettingsFile, TroublesAreSaidOnce) {
    test::TempDir dir;
    ASSERT_TRUE(writeFileAtomically(dir.path() / "settings.json", "{\"enabled\":"));
    GrooveModel m(dir.path());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "settings.unreadable.json"));
    EXPECT_FALSE(std::filesystem::exists(m.file()));
    ASSERT_TRUE(m.takeProblem());
    EXPECT_FALSE(m.takeProblem());

    int raised = 0;
    QObject::connect(&m, &GrooveModel::problemRaised, [&] { ++raised; });
    std::filesystem::remove_all(dir.path());
    ASSERT_TRUE(writeFileAtomically(dir.path(), "a file where the folder was"));
    EXPECT_FALSE(m.save());
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(m.takeProblem());
    std::filesystem::remove(dir.path());
    std::filesystem::create_directories(dir.path());
}

}  // namespace
}  // namespace groove_model_test
}  // namespace sorvane
