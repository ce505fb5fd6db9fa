#include "library/rules/smart_playlist.h"

#include <gtest/gtest.h>

#include "platform/json.h"

namespace sorvane {
namespace smart_playlist_test {
namespace {

using Field = SmartRule::Field;
using Op = SmartRule::Op;
using Kind = SmartRule::Kind;

const char* kRule = R"({"id":"0A1B2C3D-0000-4000-8000-00000000000F","field":"bpm","op":"inRange","text":"",
                         "number":120,"number2":130,"unit":"days","extra":1})";

TEST(SmartRuleTest, FieldsKindsAndOperatorsInEditorOrder) {
    EXPECT_EQ(SmartRule::name(SmartRule::allFields.front()), "title");
    EXPECT_EQ(SmartRule::name(SmartRule::allFields.back()), "dateCreated");
    EXPECT_EQ(SmartRule::name(SmartRule::allOps.front()), "equals");
    EXPECT_EQ(SmartRule::name(SmartRule::allOps.back()), "notInLast");
    for (Field f : SmartRule::allFields) EXPECT_EQ(SmartRule::parseField(SmartRule::name(f)), f);
    for (Op o : SmartRule::allOps) EXPECT_EQ(SmartRule::parseOp(SmartRule::name(o)), o);

    const std::pair<Field, Kind> kinds[] = {
        {Field::bpm, Kind::number}, {Field::rating, Kind::number}, {Field::time, Kind::number},
        {Field::year, Kind::number}, {Field::playCount, Kind::number}, {Field::color, Kind::color},
        {Field::key, Kind::text}, {Field::fileName, Kind::text}, {Field::albumArtist, Kind::text},
        {Field::mixName, Kind::text}, {Field::originalArtist, Kind::text}, {Field::myTag, Kind::tag},
        {Field::dateAdded, Kind::date}, {Field::releaseDate, Kind::date}, {Field::dateCreated, Kind::date}};
    for (auto [field, kind] : kinds) EXPECT_EQ(SmartRule::kind(field), kind) << SmartRule::name(field);

    auto ops = [](Kind k) {
        const auto span = SmartRule::available(k);
        return std::vector<Op>(span.begin(), span.end());
    };
    EXPECT_EQ(ops(Kind::tag), (std::vector<Op>{Op::contains, Op::notContains}));
    EXPECT_EQ(ops(Kind::color), (std::vector<Op>{Op::equals, Op::notEquals}));
    EXPECT_EQ(ops(Kind::date).back(), Op::inRange);
    EXPECT_EQ(ops(Kind::date)[5], Op::notInLast);
    EXPECT_EQ(ops(Kind::text).size(), 6u);
}

TEST(SmartRuleTest, OnlyTextSearchesNeedAText) {
    const std::tuple<Field, Op, const char*, bool> cases[] = {
        {Field::title, Op::contains, "", false},   {Field::title, Op::equals, "", true},
        {Field::title, Op::notEquals, "", true},   {Field::title, Op::endsWith, "", false},
        {Field::bpm, Op::inRange, "", true},       {Field::myTag, Op::contains, "", false},
        {Field::title, Op::contains, "x", true}};
    for (auto [field, op, text, valid] : cases) {
        SmartRule r = SmartRule::make(field, op);
        r.text = text;
        EXPECT_EQ(r.isValid(), valid) << SmartRule::name(field) << ' ' << SmartRule::name(op);
    }
}

TEST(SmartRuleTest, JsonRoundTripsAndRefusesWhatItCannotRead) {
    const auto read = SmartRule::fromJson(Json::parse(kRule));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->field, Field::bpm);
    EXPECT_EQ(read->op, Op::inRange);
    EXPECT_EQ(read->number2, 130);
    EXPECT_FALSE(read->date);
    const Json written = read->toJson();
    EXPECT_FALSE(written.contains("date"));  // absent dates are not written
    EXPECT_FALSE(written.contains("extra"));
    EXPECT_EQ(SmartRule::fromJson(written), read);

    SmartRule dated = SmartRule::make(Field::dateAdded, Op::inRange);
    dated.date = 731000000.25;  // dates keep their time of day
    dated.date2 = 731086400.5;
    dated.unit = SmartRule::Unit::months;
    dated.text = "left from an earlier field";
    EXPECT_EQ(SmartRule::fromJson(dated.toJson()), dated);

    SmartRule lower = *read;
    Json lowerId = Json::parse(kRule);
    lowerId["id"] = "0a1b2c3d-0000-4000-8000-00000000000f";
    EXPECT_EQ(SmartRule::fromJson(lowerId), lower);  // read in any case, kept upper-case

    const std::pair<const char*, Json> broken[] = {
        {"number2", Json()}, {"op", "Equals"}, {"field", "BPM"}, {"unit", "weeks"},
        {"text", 3}, {"id", "not-a-uuid"}, {"date", "2024-01-01"}};
    for (const auto& [key, value] : broken) {
        Json j = Json::parse(kRule);
        if (value.is_null()) j.erase(key);
        else j[key] = value;
        EXPECT_FALSE(SmartRule::fromJson(j)) << key;
    }
    Json nullDate = Json::parse(kRule);
    nullDate["date"] = nullptr;
    EXPECT_TRUE(SmartRule::fromJson(nullDate));
}

TEST(SmartPlaylistTest, RoundTripsWithRuleIdsAndFailsOnOneBadRule) {
    SmartPlaylist s;
    s.matchAll = false;
    s.rules = {SmartRule::make(Field::genre, Op::contains), SmartRule::make(Field::artist, Op::startsWith)};
    s.rules[0].text = "House";
    EXPECT_EQ(SmartPlaylist::fromJson(s.toJson()), s);

    Json j = s.toJson();
    j["rules"].push_back(Json::parse(R"({"field":"bpm"})"));
    EXPECT_FALSE(SmartPlaylist::fromJson(j));
    EXPECT_FALSE(SmartPlaylist::fromJson(Json::parse(R"({"rules":[]})")));
}

}  // namespace
}  // namespace smart_playlist_test
}  // namespace sorvane
