#include <gtest/gtest.h>

#include "library/browse/track_record.h"
#include "library/rules/related_condition.h"
#include "library/rules/related_reference.h"
#include "platform/json.h"

namespace sorvane {
namespace related_condition_test {
namespace {

using K = RelatedCriterion::Kind;

TEST(RelatedCriterionJson, DecodesOneCaseMemberAndRefusesOthers) {
    struct Case {
        const char* json;
        std::optional<RelatedCriterion> want;  // none: fails
        JsonError error = JsonError::wrongType;
    };
    const Case cases[] = {
        {R"({"sameArtist":{}})", RelatedCriterion::plain(K::sameArtist)},
        {R"({"sameArtist":{"x":1}})", RelatedCriterion::plain(K::sameArtist)},
        {R"({"bpm":{"range":5,"doubleHalf":true},"note":"x"})", RelatedCriterion::bpm(5, true)},
        {R"({"year":{"aroundReference":false,"years":0,"from":1990,"to":1999,"extra":3}})",
         RelatedCriterion::year(false, 0, 1990, 1999)},
        {R"({"comment":{"words":["deep","dub"],"allWords":true}})", RelatedCriterion::comment({"deep", "dub"}, true)},
        {R"({"sameArtist":{},"sameGenre":{}})", std::nullopt},
        {R"({"sameArtists":{}})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"sameArtist":true})", std::nullopt},
        {R"({"bpm":{"range":5}})", std::nullopt, JsonError::missingKey},
        {R"({"rating":{"atLeast":"3"}})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto got = RelatedCriterion::fromJson(Json::parse(c.json));
        ASSERT_EQ(got.ok(), c.want.has_value());
        if (c.want) {
            EXPECT_EQ(*got, *c.want);
        } else {
            EXPECT_EQ(got.error().kind, c.error);
        }
    }
    const auto two = RelatedCriterion::fromJson(Json::parse(R"({"sameArtist":{},"sameGenre":{}})"));
    EXPECT_EQ(two.error().message, "Invalid number of keys found, expected one.");
}

TEST(RelatedCriterionJson, EveryCaseRoundTrips) {
    const std::vector<RelatedCriterion> all = {
        RelatedCriterion::bpm(5.5, true),   RelatedCriterion::key(true),       RelatedCriterion::plain(K::sameGenre),
        RelatedCriterion::plain(K::sameColor), RelatedCriterion::plain(K::sameArtist), RelatedCriterion::plain(K::matching),
        RelatedCriterion::rating(4),       RelatedCriterion::myTag(false),    RelatedCriterion::dateAdded(30),
        RelatedCriterion::plain(K::sameComposer), RelatedCriterion::plain(K::sameRemixer), RelatedCriterion::plain(K::sameLabel),
        RelatedCriterion::history(3),      RelatedCriterion::year(true, 2, 2000, 2010), RelatedCriterion::comment({"a"}, false)};
    ASSERT_EQ(all.size(), size_t(RelatedCriterion::kindCount));
    for (const auto& c : all) {
        const Json j = c.toJson();
        ASSERT_EQ(j.size(), 1u);
        EXPECT_EQ(j.begin().key(), RelatedCriterion::name(c.kind));
        EXPECT_EQ(*RelatedCriterion::fromJson(j), c);
    }
    EXPECT_EQ(RelatedCriterion::plain(K::sameArtist).toJson().dump(), R"({"sameArtist":{}})");
}

TEST(RelatedConditionJson, OptionalMembersAndBadCriteria) {
    const auto bare = RelatedCondition::fromJson(
        Json::parse(R"({"id":"c","name":"N","criteria":[{"sameGenre":{}}],"matchAll":true})"));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->folder);
    EXPECT_FALSE(bare->fileFormat);
    const Json again = bare->toJson();
    EXPECT_FALSE(again.contains("folder"));
    EXPECT_FALSE(again.contains("fileFormat"));

    // One unreadable criterion makes the whole condition unreadable.
    EXPECT_FALSE(RelatedCondition::fromJson(
        Json::parse(R"({"id":"c","name":"N","criteria":[{"sameGenre":{}},{"bpm":{}}],"matchAll":true})")));

    const auto short3 = RelatedCondition::fromJson(Json::parse(
        R"({"id":"c","name":"N","criteria":[],"matchAll":true,"fileFormat":{"formats":[true,true,true],"minBitrate":-1}})"));
    ASSERT_TRUE(short3 && short3->fileFormat);
    TrackRecord r;
    for (const auto& [file, admitted] : std::vector<std::pair<const char*, bool>>{
             {"/m/a.wav", true}, {"/m/a.aiff", true}, {"/m/a.flac", true}, {"/m/a.mp3", false}}) {
        r.url = file;
        EXPECT_EQ(short3->fileFormat->accepts(r), admitted) << file;
    }
}

TEST(RelatedFileFormat, AcceptsByTypeSlotAndBitRate) {
    auto only = [](std::initializer_list<int> slots, int64_t minimum) {
        RelatedFileFormat f{std::vector<bool>(RelatedFileFormat::count, false), minimum};
        for (int s : slots) f.formats[size_t(s)] = true;
        return f;
    };
    const RelatedFileFormat all = RelatedFileFormat::cratelineDefault();
    RelatedFileFormat min192 = all;
    min192.minBitrate = 192;
    RelatedFileFormat min192NoAAC = min192;
    min192NoAAC.formats[RelatedFileFormat::aac] = false;
    struct Case {
        RelatedFileFormat filter;
        const char* file;
        std::optional<int64_t> bitrate;
        bool admitted;
    };
    const Case cases[] = {
        {all, "/m/LOUD.MP3", 32, true},
        {all, "/m/notes.txt", std::nullopt, false},
        {all, "/m/clip.mpeg", std::nullopt, true},
        {min192, "/m/a.mp3", 128, false},
        {min192, "/m/a.mp3", std::nullopt, true},
        {min192, "/m/a.mp3", 0, true},
        {min192, "/m/a.m4a", 128, false},
        {min192NoAAC, "/m/a.m4a", 128, false},
        {only({7, 8, 9, 10}, -1), "/m/a.MOV", std::nullopt, true},
        {only({7, 8, 9, 10}, -1), "/m/a.mp4", std::nullopt, false},
        {only({6}, -1), "/m/a.mp4", std::nullopt, false},
    };
    for (const auto& c : cases) {
        TrackRecord r;
        r.url = c.file;
        r.info.bitrate = c.bitrate;
        EXPECT_EQ(c.filter.accepts(r), c.admitted) << c.file;
    }
    EXPECT_TRUE(min192.isValid());
    EXPECT_FALSE((RelatedFileFormat{{}, 321}).isValid());
}

TEST(RelatedReferenceKey, ReadsListMasterAndDecksOnly) {
    struct Case {
        const char* text;
        std::optional<RelatedReference> want;
    };
    const Case cases[] = {
        {"master", RelatedReference::master()}, {"list", RelatedReference::list()},
        {"2", RelatedReference::ofDeck(2)},     {"+3", RelatedReference::ofDeck(3)},
        {"04", RelatedReference::ofDeck(4)},    {"0", std::nullopt},
        {"5", std::nullopt},                    {"-1", std::nullopt},
        {" 1", std::nullopt},                   {"List", std::nullopt},
        {"", std::nullopt},                     {"+", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RelatedReference::fromKey(c.text), c.want) << c.text;
    EXPECT_EQ(RelatedReference::ofDeck(4).key(), "4");
    EXPECT_EQ(RelatedReference::list().key(), "list");
}

TEST(MatchingPairJson, KeepsTheSmallerIdentifierFirst) {
    const auto p = MatchingPair::fromJson(Json::parse(R"({"a":"z","b":"y"})"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->a, "y");
    EXPECT_EQ(p->b, "z");
    EXPECT_EQ(p->other("y"), "z");
    EXPECT_EQ(p->other("q"), std::nullopt);
}

}  // namespace
}  // namespace related_condition_test
}  // namespace sorvane
