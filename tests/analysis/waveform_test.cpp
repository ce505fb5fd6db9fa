#include "analysis/waveform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "support/synth.h"
#include "platform/json.h"

namespace sorvane {
namespace waveform_test {
namespace {

double meanOf(const std::vector<uint8_t>& v, size_t from) {
    double s = 0;
    for (size_t i = from; i < v.size(); ++i) s += v[i];
    return s / double(v.size() - from);
}

TEST(Waveform, PointRateAndCount) {
    auto w = Waveform::build(test::sine(100, 2.0, 11025), 11025, 100);
    EXPECT_NEAR(w.pointsPerSecond, 11025.0 / 110.0, 1e-12);
    EXPECT_EQ(w.count(), 22050u / 110u);
    EXPECT_EQ(w.mid.size(), w.count());
    EXPECT_EQ(w.high.size(), w.count());

    std::vector<float> short109(109, 0.5f);
    auto e = Waveform::build(short109, 11025, 100);
    EXPECT_EQ(e.count(), 0u);
    EXPECT_NEAR(e.pointsPerSecond, 100.227, 1e-3);

    // A hop longer than the signal: no points, the rate of that hop.
    auto slow = Waveform::build(short109, 11025, 0.5);
    EXPECT_EQ(slow.count(), 0u);
    EXPECT_EQ(slow.pointsPerSecond, 0.5);
    // A request that gives no sane hop still returns without dividing by zero or overflowing.
    for (double pps : {0.0, -5.0, std::nan(""), 1e300, 1e-300}) {
        auto odd = Waveform::build(short109, 11025, pps);
        EXPECT_EQ(odd.low.size(), odd.high.size());
    }
}

TEST(Waveform, LowSineLandsInLowBandHighSineInHighBand) {
    // Bands are scaled separately, so compare each band's share between the two signals: a low sine
    // keeps the high band near zero relative to its own percentile only if it is flat; use a mix
    // whose loud part changes band half way instead.
    const double rate = 11025;
    std::vector<float> sig = test::sine(100, 2.0, rate, 0.5);
    auto hi = test::sine(5000, 2.0, rate, 0.5);
    sig.insert(sig.end(), hi.begin(), hi.end());
    auto w = Waveform::build(sig, rate, 100);
    const size_t half = w.count() / 2;
    auto avg = [&](const std::vector<uint8_t>& b, size_t from, size_t to) {
        double s = 0;
        for (size_t i = from; i < to; ++i) s += b[i];
        return s / double(to - from);
    };
    // Skip the first points of each half, where the filters settle.
    EXPECT_GT(avg(w.low, 10, half), 10 * avg(w.low, half + 10, w.count()));
    EXPECT_GT(avg(w.high, half + 10, w.count()), 10 * avg(w.high, 10, half));
    EXPECT_GT(avg(w.low, 10, half), 200);
    EXPECT_GT(avg(w.high, half + 10, w.count()), 200);
}

TEST(Waveform, PercentileScaling) {
    // Constant level: every point is at the percentile and codes 255.
    std::vector<float> square(110 * 50);
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 20) % 2 ? 0.5f : -0.5f;
    auto w = Waveform::build(square, 11025, 100);
    ASSERT_EQ(w.count(), 50u);
    EXPECT_TRUE(std::all_of(w.high.begin() + 2, w.high.end(), [](uint8_t b) { return b >= 250; }));

    // Rising level: only the top 2 % reach 255.
    std::vector<float> ramp(110 * 1000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = (i % 2 ? 1.0f : -1.0f) * float(i) / float(ramp.size());
    auto r = Waveform::build(ramp, 11025, 100);
    size_t full = size_t(std::count(r.high.begin(), r.high.end(), uint8_t(255)));
    EXPECT_GE(full, 15u);
    EXPECT_LE(full, 25u);
    EXPECT_LT(r.high[500], 140);

    // Silence codes zero everywhere.
    auto s = Waveform::build(std::vector<float>(1100, 0.0f), 11025, 100);
    EXPECT_EQ(meanOf(s.low, 0) + meanOf(s.mid, 0) + meanOf(s.high, 0), 0.0);
}

TEST(Waveform, FilterStateCarriesAcrossPoints) {
    // A signal that starts at a constant level: only the first point sees the filters rise (the
    // high band is the signal minus its low-passed self); restarting them per point would show the
    // same jump in every point.
    auto w = Waveform::build(std::vector<float>(11025, 0.5f), 11025, 100);
    ASSERT_EQ(w.count(), 100u);
    EXPECT_EQ(w.high[0], 255);
    for (size_t i = 5; i < w.count(); ++i) EXPECT_LT(w.high[i], 50) << i;
}

TEST(Waveform, JsonRoundTripAndRefusals) {
    Waveform w{100.5, {0, 1, 255}, {7, 8, 9}, {10, 11, 12}};
    auto j = w.toOrderedJson();
    EXPECT_EQ(j.dump(), R"({"pointsPerSecond":100.5,"low":"AAH/","mid":"BwgJ","high":"CgsM"})");
    auto back = Waveform::fromJson(OrderedJson::parse(j.dump()));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, w);
    EXPECT_EQ(*Waveform::fromJson(w.toJson()), w);

    EXPECT_EQ(Waveform::fromJson(Json::parse(R"({"low":"","mid":"","high":""})")).error(), JsonError::missingKey);
    EXPECT_EQ(Waveform::fromJson(Json::parse(R"({"pointsPerSecond":1,"mid":"","high":""})")).error(), JsonError::missingKey);
    EXPECT_EQ(Waveform::fromJson(Json::parse(R"({"pointsPerSecond":"1","low":"","mid":"","high":""})")).error(), JsonError::wrongType);
    EXPECT_EQ(Waveform::fromJson(Json::parse(R"({"pointsPerSecond":1,"low":"@@","mid":"","high":""})")).error(), JsonError::wrongType);
    EXPECT_EQ(Waveform::fromJson(Json::parse(R"({"pointsPerSecond":1,"low":"AAH/","mid":"AA==","high":"AAH/"})")).error(), JsonError::wrongType);
}

}  // namespace
}  // namespace waveform_test
}  // namespace sorvane
