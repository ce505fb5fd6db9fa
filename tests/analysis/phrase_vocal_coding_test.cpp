#include <gtest/gtest.h>

#include "analysis/phrase.h"
#include "analysis/vocal.h"
#include "platform/json.h"

namespace sorvane {
namespace phrase_vocal_coding_test {
namespace {

TEST(PhraseCoding, RoundTripAndStrictKinds) {
    std::vector<Phrase> list = {{0, Phrase::Kind::intro, std::nullopt}, {16, Phrase::Kind::bridge, "Break A"}};
    Json j = Phrase::listToJson(list);
    EXPECT_FALSE(j[0].contains("name"));
    EXPECT_EQ(j[1]["kind"], "bridge");
    auto back = Phrase::listFromJson(j);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, list);
    for (Phrase::Kind k : Phrase::allKinds) EXPECT_EQ(Phrase::parseKind(Phrase::toString(k)), k);
    for (const char* bad : {R"({"startBar":0,"kind":"drop"})", R"({"kind":"intro"})", R"({"startBar":0})",
                            R"({"startBar":"0","kind":"intro"})", R"({"startBar":0,"kind":"up","name":3})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Phrase::fromJson(Json::parse(bad)).ok());
    }
    EXPECT_FALSE(Phrase::listFromJson(Json::parse(R"([{"startBar":0,"kind":"up"},{"startBar":8}])")).ok());
}

TEST(VocalCoding, LevelsTextForm) {
    VocalLevels v({0, 1, 7, 4, 2}, 12.5);
    EXPECT_EQ(v.levels, (std::vector<uint8_t>{0, 1, 4, 4, 2}));
    EXPECT_EQ(v.toText(), "01442");
    auto back = VocalLevels::fromJson(v.toJson());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->levels, v.levels);
    EXPECT_EQ(back->start, 0);
    EXPECT_EQ(VocalLevels::fromText("3x9-4").levels, (std::vector<uint8_t>{3, 0, 0, 0, 4}));
    EXPECT_FALSE(VocalLevels::fromJson(Json::parse("[1,2]")).ok());
    EXPECT_EQ(VocalLevels({1}, NAN).start, 0);
}

TEST(VocalCoding, LevelQueries) {
    const double s = VocalLevels::frameSeconds;
    VocalLevels v({0, 0, 3, 3, 3, 1}, 0);
    EXPECT_EQ(v.level(6 * s), 0);
    EXPECT_EQ(v.level(6 * s - 1e-9), 1);
    EXPECT_EQ(v.level(-0.1), 0);
    EXPECT_EQ(v.level(NAN), 0);
    // The end of the list is outside it whatever the start and length.
    for (double start : {0.0, 0.1, 3.7, 12.5}) {
        for (size_t n : {1u, 2u, 3u, 4u, 1000u}) {
            VocalLevels w(std::vector<uint8_t>(n, 3), start);
            EXPECT_EQ(w.level(start + w.duration()), 0) << start << " " << n;
            EXPECT_EQ(w.level(start), 3);
        }
    }
    auto runs = v.runs(-1, 100);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (VocalLevels::Run{0, 2 * s, 0}));
    EXPECT_EQ(runs[1].level, 3);
    EXPECT_DOUBLE_EQ(runs[2].end, 6 * s);
    EXPECT_TRUE(v.runs(7 * s, 8 * s).empty());
    EXPECT_TRUE(v.runs(1, 1).empty());
    EXPECT_EQ(v.runs(2.5 * s, 3.5 * s).size(), 1u);
    EXPECT_EQ(v.regions(0), (std::vector<VocalRegion>{{0, 6 * s}}));
    EXPECT_EQ(v.regions(2), (std::vector<VocalRegion>{{2 * s, 5 * s}}));
    EXPECT_DOUBLE_EQ(v.vocalShare(), 0.5);
    EXPECT_EQ(VocalLevels().vocalShare(), 0);
}

TEST(VocalCoding, RegionsJson) {
    std::vector<VocalRegion> r = {{1.5, 3.0}, {10, 12.25}};
    auto back = VocalRegion::listFromJson(VocalRegion::listToJson(r));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, r);
    EXPECT_FALSE(VocalRegion::fromJson(Json::parse(R"({"start":1})")).ok());
}

}  // namespace
}  // namespace phrase_vocal_coding_test
}  // namespace sorvane
