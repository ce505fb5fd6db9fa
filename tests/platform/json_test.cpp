#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/json.h"

namespace json_test {

using namespace sorvane;

namespace {
std::string compact(const Json& j) { return writeJson(j).value(); }
}  // namespace

TEST(Json, NumbersUseShortestFormAndWholeDoublesHaveNoFraction) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {120.0, "120"}, {0.1, "0.1"}, {-2.5, "-2.5"}, {0.0, "0"}, {1700000000.5, "1700000000.5"},
        {1.0 / 3.0, "0.3333333333333333"}, {100.227, "100.227"}, {0.0001, "0.0001"}, {1e-5, "1e-05"},
        {1e300, "1e+300"}, {1e15, "1000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatShortest(c.value), c.text) << c.text;
        EXPECT_EQ(compact(Json(c.value)), c.text) << c.text;
        EXPECT_EQ(parseJson(c.text).value().get<double>(), c.value) << c.text;
    }
    // Integers stay integers.
    EXPECT_EQ(compact(Json(int64_t(-42))), "-42");
    EXPECT_EQ(compact(Json(uint64_t(18446744073709551615ull))), "18446744073709551615");
}

// Every double comes back bit for bit from its written text: neighbours of the form switch
// (1e-4, 2^54), subnormals, the extremes, and values whose shortest text is hard to find.
TEST(Json, TrickyDoublesRoundTripExactly) {
    const double cases[] = {
        5e-324, 2.2250738585072014e-308, 2.225073858507201e-308, 1.7976931348623157e308, -1.7976931348623157e308,
        0.1 + 0.2, 9007199254740993.0, 18014398509481984.0, 18014398509481988.0, 18014398509481982.0,
        1e-4, 9.999999999999999e-5, 1.0000000000000002e-4, 123456789.12345678, 1e23, 8.41e21, 5e-310,
        4503599627370497.5, 2.5e-5, 0.000123456789012345678, 1e21, 9.5e-5, 1.2345678901234567e-300,
    };
    for (double d : cases) {
        std::string text = writeJson(Json::array({d})).value();
        double back = parseJson(text).value()[0].get<double>();
        EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0) << text;
        auto parsed = parseDouble(formatShortest(d));
        ASSERT_TRUE(parsed.has_value()) << formatShortest(d);
        EXPECT_EQ(std::memcmp(&*parsed, &d, sizeof d), 0) << formatShortest(d);
        auto fixed = parseDouble(formatFixedRoundTrip(d));
        ASSERT_TRUE(fixed.has_value()) << formatFixedRoundTrip(d);
        EXPECT_EQ(*fixed, d) << formatFixedRoundTrip(d);
    }
}

TEST(Json, FixedRoundTripAlwaysHasAFractionAndNoExponent) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {1700000000.0, "1700000000.0"}, {1700000000.5, "1700000000.5"}, {0.25, "0.25"}, {0.0, "0.0"},
        {1e20, "100000000000000000000.0"}, {1e-7, "0.0000001"}, {-3.0, "-3.0"},
        {1700000000.123456, "1700000000.123456"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatFixedRoundTrip(c.value), c.text);
}

TEST(Json, NonFiniteNumbersFailUnlessAskedForNull) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        Json j = {{"a", {1, bad}}};
        auto r = writeJson(j);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), JsonError::nonFinite);
        OrderedJson o;
        o["x"] = bad;
        EXPECT_FALSE(writeJson(o, {.pretty = true}).ok());
        EXPECT_EQ(writeJson(j, {.nonFiniteAsNull = true}).value(), R"({"a":[1,null]})");
    }
}

TEST(Json, PrettySortedAndOrderedForms) {
    Json j;
    j["zeta"] = 1;
    j["alpha"] = {{"b", true}, {"a", Json::array({1.5, "x"})}};
    j["empty"] = Json::object();
    j["none"] = Json::array();
    EXPECT_EQ(writeJson(j).value(), R"({"alpha":{"a":[1.5,"x"],"b":true},"empty":{},"none":[],"zeta":1})");
    EXPECT_EQ(writeJson(j, {.pretty = true}).value(),
              "{\n"
              "  \"alpha\" : {\n"
              "    \"a\" : [\n"
              "      1.5,\n"
              "      \"x\"\n"
              "    ],\n"
              "    \"b\" : true\n"
              "  },\n"
              "  \"empty\" : {},\n"
              "  \"none\" : [],\n"
              "  \"zeta\" : 1\n"
              "}");

    OrderedJson o;
    o["version"] = 5;
    o["duration"] = 240.0;
    o["bpm"] = 128.5;
    EXPECT_EQ(writeJson(o).value(), R"({"version":5,"duration":240,"bpm":128.5})");
}

TEST(Json, StringEscaping) {
    Json j = std::string("a/b \"q\" \\ \n\t\x01 é\xff");
    EXPECT_EQ(compact(j), "\"a/b \\\"q\\\" \\\\ \\n\\t\\u0001 é\xEF\xBF\xBD\"");
    EXPECT_EQ(writeJson(Json("/Music/a.mp3"), {.escapeSlashes = true}).value(), R"("\/Music\/a.mp3")");
    // Escaped slashes read back as slashes.
    EXPECT_EQ(parseJson(R"("\/x")").value().get<std::string>(), "/x");
}

TEST(Json, ParseErrorsAndRoundTrip) {
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "nan", "{'a':1}", "1 2"})
        EXPECT_EQ(parseJson(bad).error(), JsonError::syntax) << bad;
    auto o = parseOrderedJson(R"({"b":1,"a":[0.5,true,null,"s"]})");
    ASSERT_TRUE(o.ok());
    EXPECT_EQ(writeJson(*o).value(), R"({"b":1,"a":[0.5,true,null,"s"]})");
    EXPECT_EQ(writeJson(parseJson(R"({"b":1,"a":2})").value()).value(), R"({"a":2,"b":1})");
}

// A deeply nested text is refused as malformed instead of overflowing the stack when it is
// written back or walked; brackets inside strings do not count, and ordinary depths still parse.
TEST(Json, DeepNestingIsRefused) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    auto refused = parseJson(deep);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), JsonError::syntax);
    EXPECT_FALSE(parseOrderedJson("{\"a\":" + deep + "}").ok());
    const std::string fine = std::string(1000, '[') + "\"[[[{{\\\"\"" + std::string(1000, ']');
    auto parsed = parseJson(fine);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(writeJson(*parsed).value(), fine);
    EXPECT_FALSE(parseJson("[" + fine + "]").ok());
}

TEST(Json, TypedMemberReads) {
    Json j = parseJson(R"({"i":3,"w":2.0,"f":2.5,"b":true,"s":"x","big":1e30,"u":18446744073709551615})").value();
    EXPECT_EQ(jsonInt(j, "i"), 3);
    EXPECT_EQ(jsonInt(j, "w"), 2);
    EXPECT_EQ(jsonInt(j, "f"), std::nullopt);
    EXPECT_EQ(jsonInt(j, "big"), std::nullopt);
    EXPECT_EQ(jsonInt(j, "u"), std::nullopt);
    EXPECT_EQ(jsonInt(j, "b"), std::nullopt);
    EXPECT_EQ(jsonDouble(j, "i"), 3.0);
    EXPECT_EQ(jsonDouble(j, "s"), std::nullopt);
    EXPECT_EQ(jsonBool(j, "b"), true);
    EXPECT_EQ(jsonBool(j, "i"), std::nullopt);
    EXPECT_EQ(jsonString(j, "s"), "x");
    EXPECT_EQ(jsonString(j, "missing"), std::nullopt);
    EXPECT_EQ(jsonString(Json::array({1}), "s"), std::nullopt);
    OrderedJson o = parseOrderedJson(R"({"w":2.0,"s":"x"})").value();
    EXPECT_EQ(jsonInt(o, "w"), 2);
    EXPECT_EQ(jsonString(o, "s"), "x");
    EXPECT_EQ(jsonBool(o, "s"), std::nullopt);
}

TEST(Json, LocaleFreeNumberParsing) {
    EXPECT_EQ(parseDouble("1.5"), 1.5);
    EXPECT_EQ(parseDouble("-1e3"), -1000.0);
    for (const char* bad : {"", "1,5", "1.5x", " 1", "inf", "nan", "1e400"}) EXPECT_EQ(parseDouble(bad), std::nullopt) << bad;
    EXPECT_EQ(parseInt("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    for (const char* bad : {"", "1.0", "9223372036854775808", "+1", "12a"}) EXPECT_EQ(parseInt(bad), std::nullopt) << bad;
}

TEST(Json, Base64) {
    struct Case { const char* plain; const char* encoded; };
    const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(std::string_view(c.plain)), c.encoded);
        auto d = base64Decode(c.encoded);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(std::string(d->begin(), d->end()), c.plain);
    }
    EXPECT_EQ(base64Encode(std::vector<uint8_t>{0xFB, 0xFF}), "+/8=");
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9v!A==", "Zm=v"}) EXPECT_EQ(base64Decode(bad), std::nullopt) << bad;
}

TEST(Json, Dates) {
    EXPECT_EQ(iso8601FromUnix(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(iso8601FromUnix(kReferenceDateUnixSeconds), "2001-01-01T00:00:00Z");
    EXPECT_EQ(iso8601FromUnix(1709681400.9), "2024-03-05T23:30:00Z");
    EXPECT_EQ(iso8601FromUnix(-1), "1969-12-31T23:59:59Z");
    EXPECT_EQ(iso8601FromUnix(951782400), "2000-02-29T00:00:00Z");
    EXPECT_EQ(iso8601FromUnix(std::nan("")), "");
    EXPECT_EQ(unixFromIso8601("2024-03-05T23:30:00Z"), 1709681400.0);
    EXPECT_EQ(unixFromIso8601("2024-03-06T00:30:00+01:00"), 1709681400.0);
    EXPECT_EQ(unixFromIso8601("2024-03-05T23:30:00.5Z"), 1709681400.5);
    for (const char* bad : {"2024-03-05T23:30:00", "2023-02-29T00:00:00Z", "2024-13-01T00:00:00Z", "2024-03-05 23:30:00Z",
                            "2024-03-05T23:30:00Zx", "x"})
        EXPECT_EQ(unixFromIso8601(bad), std::nullopt) << bad;
    EXPECT_NEAR(referenceSecondsFromUnix(nowUnixSeconds()), nowReferenceSeconds(), 5.0);
    EXPECT_NEAR(double(nowUnixMilliseconds()) / 1000.0, nowUnixSeconds(), 5.0);
}

}  // namespace json_test
