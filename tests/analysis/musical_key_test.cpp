#include "analysis/musical_key.h"
#include "platform/json.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace musical_key_test {
namespace {

TEST(MusicalKey, NamesAndCamelotCodesForEveryKey) {
    struct Row { int tonic; const char* major; const char* minor; const char* camMajor; const char* camMinor; };
    const Row rows[] = {
        {0, "C", "Cm", "8B", "5A"},     {1, "Db", "Dbm", "3B", "12A"}, {2, "D", "Dm", "10B", "7A"},
        {3, "Eb", "Ebm", "5B", "2A"},   {4, "E", "Em", "12B", "9A"},   {5, "F", "Fm", "7B", "4A"},
        {6, "F#", "F#m", "2B", "11A"},  {7, "G", "Gm", "9B", "6A"},    {8, "Ab", "Abm", "4B", "1A"},
        {9, "A", "Am", "11B", "8A"},    {10, "Bb", "Bbm", "6B", "3A"}, {11, "B", "Bm", "1B", "10A"},
    };
    for (const Row& r : rows) {
        MusicalKey maj(r.tonic, false), min(r.tonic, true);
        EXPECT_EQ(maj.name(), r.major);
        EXPECT_EQ(min.name(), r.minor);
        EXPECT_EQ(maj.camelot(), r.camMajor);
        EXPECT_EQ(min.camelot(), r.camMinor);
        // Both printed forms read back to the same key.
        EXPECT_EQ(MusicalKey::parse(maj.name()), maj) << r.major;
        EXPECT_EQ(MusicalKey::parse(min.name()), min) << r.minor;
        EXPECT_EQ(MusicalKey::parse(maj.camelot()), maj) << r.camMajor;
        EXPECT_EQ(MusicalKey::parse(min.camelot()), min) << r.camMinor;
    }
}

TEST(MusicalKey, TonicIsReducedIntoRange) {
    EXPECT_EQ(MusicalKey(-1, true).tonic, 11);
    EXPECT_EQ(MusicalKey(-1, true).name(), "Bm");
    EXPECT_EQ(MusicalKey(-1, true).camelot(), "10A");
    EXPECT_EQ(MusicalKey(14, false).tonic, 2);
    EXPECT_EQ(MusicalKey(0, false).shifted(-10), MusicalKey(2, false));
    EXPECT_EQ(MusicalKey(1, false).shifted(-14), MusicalKey(11, false));
    EXPECT_EQ(MusicalKey(1, false).shifted(-14).camelot(), "1B");
    EXPECT_EQ(MusicalKey(5, true).shifted(INT64_MIN).tonic, 9);  // −2⁶³ ≡ 4 (mod 12)
}

TEST(MusicalKey, Compatibility) {
    auto k = [](const char* s) { return *MusicalKey::parse(s); };
    struct Row { const char* a; const char* b; bool compatible; };
    const Row rows[] = {
        {"8A", "8B", true},  {"8A", "9A", true},   {"8A", "7A", true},  {"12A", "1A", true},
        {"1A", "12A", true}, {"8A", "8A", true},   {"8A", "9B", false}, {"8B", "10B", false},
        {"8A", "10A", false}, {"5B", "5A", true},
    };
    for (const Row& r : rows) EXPECT_EQ(k(r.a).isCompatible(k(r.b)), r.compatible) << r.a << " " << r.b;
}

TEST(MusicalKey, Parsing) {
    const MusicalKey aMinor(9, true);
    struct Row { const char* text; std::optional<MusicalKey> key; };
    const Row rows[] = {
        {"8A", aMinor}, {"08a", aMinor}, {"  8A\n", aMinor}, {"\t8a\r\n", aMinor},
        {"12B", MusicalKey(4, false)},
        {"0A", std::nullopt}, {"13B", std::nullopt}, {"1 A", std::nullopt}, {"99999999999A", std::nullopt},
        {"Am", aMinor}, {"A m", aMinor}, {"a minor", aMinor}, {"A Minor", aMinor}, {"amin", aMinor},
        {"A\tmin ", aMinor},
        {"AM", std::nullopt},
        {"Gb", MusicalKey(6, false)}, {"F#", MusicalKey(6, false)}, {"F\u266F", MusicalKey(6, false)},
        {"E\u266Dm", MusicalKey(3, true)}, {"Ebm", MusicalKey(3, true)},
        {"bb", MusicalKey(10, false)}, {"Ab", MusicalKey(8, false)}, {"Cb", MusicalKey(11, false)},
        {"B#", MusicalKey(0, false)}, {"Dmaj", MusicalKey(2, false)}, {"D MAJOR", MusicalKey(2, false)},
        {"1m", std::nullopt}, {"8d", std::nullopt}, {"H", std::nullopt}, {"", std::nullopt},
        {"   ", std::nullopt}, {"Am7", std::nullopt}, {"A#m#", std::nullopt}, {"\xff" "A", std::nullopt},
        {"A     minor", aMinor},                  // 11 characters
        {"A          minor", std::nullopt},        // 16 characters after trimming
        {"A       minor", std::nullopt},           // 13 characters after trimming
    };
    for (const Row& r : rows) EXPECT_EQ(MusicalKey::parse(r.text), r.key) << "'" << r.text << "'";
}

TEST(MusicalKey, JsonObjectForm) {
    MusicalKey k(6, true);
    EXPECT_EQ(k.toJson().dump(), R"({"minor":true,"tonic":6})");
    EXPECT_EQ(k.toOrderedJson().dump(), R"({"tonic":6,"minor":true})");
    EXPECT_EQ(*MusicalKey::fromJson(Json::parse(R"({"tonic":6,"minor":true})")), k);
    EXPECT_EQ(*MusicalKey::fromJson(OrderedJson::parse(R"({"minor":false,"tonic":2.0,"x":1})")), MusicalKey(2, false));
    // A damaged tonic is brought into range so no table look-up goes out of bounds.
    auto odd = MusicalKey::fromJson(Json::parse(R"({"tonic":-13,"minor":false})"));
    ASSERT_TRUE(odd.ok());
    EXPECT_EQ(odd->name(), "B");

    EXPECT_EQ(MusicalKey::fromJson(Json::parse(R"({"tonic":6})")).error(), JsonError::missingKey);
    EXPECT_EQ(MusicalKey::fromJson(Json::parse(R"({"tonic":"6","minor":true})")).error(), JsonError::wrongType);
    EXPECT_EQ(MusicalKey::fromJson(Json::parse(R"({"tonic":6.5,"minor":true})")).error(), JsonError::wrongType);
    EXPECT_EQ(MusicalKey::fromJson(Json::parse(R"({"tonic":6,"minor":1})")).error(), JsonError::wrongType);
    EXPECT_EQ(MusicalKey::fromJson(Json::parse(R"([6,true])")).error(), JsonError::wrongType);
}

}  // namespace
}  // namespace musical_key_test
}  // namespace sorvane
