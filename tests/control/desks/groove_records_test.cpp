// The groove settings file: defaults when absent, one damaged slot costing only itself, factory
// names that stay inside their folder, an unusable file moved aside before a save could
// overwrite it, and the beat times of a dropped file.
#include <gtest/gtest.h>

#include <fstream>

#include "control/desks/groove_records.h"
#include "support/synth.h"

namespace sorvane {
namespace groove_records_test {
namespace {

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(GrooveRecords, NoFileGivesTheDefaultsAndARecordRoundTrips) {
    test::TempDir dir;
    GrooveSettingsRecord::Loaded loaded;
    const auto r = GrooveSettingsRecord::load(dir.path(), &loaded);
    EXPECT_EQ(loaded.status, GrooveSettingsRecord::Loaded::Status::fresh);
    EXPECT_EQ(r, GrooveSettingsRecord{});
    EXPECT_TRUE(r.enabled && !r.shown && r.loadLock && r.showTitles);
    EXPECT_EQ(r.decks[3].deckGain, 0.5f);

    GrooveSettingsRecord edited;
    edited.captureLength = 16;
    edited.captureFolder = "/music/loops";
    edited.decks[1].bank = 1;
    edited.decks[1].slotRecords[5] = GrooveSlotRecord{std::nullopt, "Funk 01.wav", "Funk", {0, 0.5, 1.0}, 0.7f};
    edited.presets.push_back({"Set", {}});
    edited.presets[0].slotRecords[0] = GrooveSlotRecord{"/x/loop.wav", std::nullopt, "Loop", {0.1, 0.6}, 0.5f};
    ASSERT_TRUE(edited.save(dir.path()));
    EXPECT_EQ(GrooveSettingsRecord::load(dir.path()), edited);
    // Keys in their order, absent (not null) optional keys.
    const std::string text = slurp(dir / "settings.json");
    EXPECT_EQ(text.rfind("{\"enabled\":true,\"shown\":false,\"loadLock\":true,\"showTitles\":true,", 0), 0u) << text;
    EXPECT_NE(text.find("{\"factory\":\"Funk 01.wav\",\"title\":\"Funk\""), std::string::npos) << text;
}

TEST(GrooveRecords, DamagedEntriesCostOnlyThemselves) {
    struct Case {
        const char* what;
        const char* slot;
        bool kept;
    };
    const Case cases[] = {
        {"whole slot", R"({"title":"A","beats":[0,0.5],"gain":0.5})", true},
        {"no title", R"({"beats":[0,0.5],"gain":0.5})", false},
        {"beats not numbers", R"({"title":"A","beats":["x"],"gain":0.5})", false},
        {"factory bare name", R"({"factory":"Loop 2.wav","title":"A","beats":[],"gain":0.5})", true},
        {"factory with a folder", R"({"factory":"../../secret.wav","title":"A","beats":[],"gain":0.5})", false},
        {"factory with a slash", R"({"factory":"a/b.wav","title":"A","beats":[],"gain":0.5})", false},
        {"factory dot-dot", R"({"factory":"..","title":"A","beats":[],"gain":0.5})", false},
        {"factory empty", R"({"factory":"","title":"A","beats":[],"gain":0.5})", false},
    };
    for (const Case& c : cases) {
        const std::string file = std::string(R"({"captureLength":12,"captureSource":"stems","decks":[{"bank":7,"multi":true,"deckGain":0.25,"slots":[)") +
                                 R"({"title":"Kept","beats":[0],"gain":0.5},)" + c.slot + R"(]}],"presets":[{"slots":[]},{"name":"P","slots":[null]}]})";
        const auto r = GrooveSettingsRecord::decode(file);
        ASSERT_TRUE(r) << c.what;
        EXPECT_TRUE(r->decks[0].slotRecords[0]) << c.what;  // its neighbour survives
        EXPECT_EQ(r->decks[0].slotRecords[1].has_value(), c.kept) << c.what;
        EXPECT_EQ(r->decks[0].bank, 0);
        EXPECT_TRUE(r->decks[0].multi);
        EXPECT_EQ(r->decks[0].deckGain, 0.25f);
        EXPECT_EQ(r->captureLength, 4);
        EXPECT_EQ(r->captureSource, "drums");
        ASSERT_EQ(r->presets.size(), 1u);  // the preset without a name goes
        EXPECT_EQ(r->presets[0].name, "P");
    }
}

TEST(GrooveRecords, AnUnusableFileIsKeptAsideBeforeASave) {
    test::TempDir dir;
    for (const char* text : {"{not json", "[1,2]"}) {
        write(dir / "settings.json", text);
        GrooveSettingsRecord::Loaded loaded;
        auto r = GrooveSettingsRecord::load(dir.path(), &loaded);
        EXPECT_EQ(loaded.status, GrooveSettingsRecord::Loaded::Status::keptAside) << text;
        EXPECT_EQ(r, GrooveSettingsRecord{});
        ASSERT_TRUE(r.save(dir.path()));
        EXPECT_EQ(slurp(loaded.detail), text);  // the user's file is still there, beside the new one
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "settings.unreadable.json"));
    EXPECT_TRUE(std::filesystem::exists(dir / "settings.unreadable-2.json"));

    // A save that cannot write says so.
    write(dir / "blocked", "a file where the folder should be");
    EXPECT_FALSE(GrooveSettingsRecord{}.save(dir / "blocked"));
}

TEST(GrooveRecords, BeatTimesOfAFile) {
    const auto beats = GrooveGrid::beatTimes(10, 120, 1.3);
    ASSERT_TRUE(beats);
    ASSERT_EQ(beats->size(), 20u);
    EXPECT_NEAR(beats->front(), 0.3, 1e-9);
    EXPECT_NEAR(beats->back(), 9.8, 1e-9);
    EXPECT_EQ(GrooveGrid::beatTimes(100, 120, 0)->size(), 35u);
    EXPECT_NEAR(GrooveGrid::beatTimes(10, 120, -0.2)->front(), -0.2, 1e-12);  // a negative first beat stays
    EXPECT_FALSE(GrooveGrid::beatTimes(0.4, 120, 0));  // one beat only
    EXPECT_FALSE(GrooveGrid::beatTimes(10, 0, 0));
    EXPECT_FALSE(GrooveGrid::beatTimes(10, std::nan(""), 0));
}

}  // namespace
}  // namespace groove_records_test
}  // namespace sorvane
