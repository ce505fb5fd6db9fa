#include <gtest/gtest.h>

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
    EXPECT_FALSE(saved->contains("decks"));
}

}  // namespace
}  // namespace groove_model_test
}  // namespace sorvane
