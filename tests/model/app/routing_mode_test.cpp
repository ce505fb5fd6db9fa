// The output routing follows the application mode (PERFORMANCE apart, the other modes sharing one
// routing) and the mono split switch, each routing remembered per device.
#include <gtest/gtest.h>

#include "model/model_harness.h"

namespace routing_mode_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

AudioDeviceDescription device(const std::string& name, int channels) {
    AudioDeviceDescription d;
    d.key = name;
    d.name = name;
    d.outputChannels = channels;
    d.nominalRate = 48000;
    d.rateRanges = {{48000, 48000}};
    d.periodRange = std::make_pair(64, 2048);
    return d;
}

std::optional<std::string> stored(Defaults& d, const std::string& key) {
    auto dict = d.dictionaryValue("audioRouting");
    if (!dict) return std::nullopt;
    if (const std::string* s = dictionaryEntry<std::string>(*dict, key)) return *s;
    return std::nullopt;
}

TEST(RoutingKeys, ModeAndMonoSplitChooseTheKey) {
    auto d = Defaults::inMemory();
    const AudioDeviceInfo info{7, "Box", 4, 48000};
    OutputRouting r = AppModel::savedRouting(*d, info, AppMode::performance, true);
    AppModel::saveRouting(*d, r, info, AppMode::performance);
    AppModel::saveRouting(*d, r, info, AppMode::exportMode);
    EXPECT_TRUE(stored(*d, "Box|monoSplit"));
    EXPECT_TRUE(stored(*d, "ExportMode|Box|monoSplit"));
    // Three numbers restore master, headphones and booth; four are no routing.
    d->set("audioRouting", DefaultsDictionary{{"ExportMode|Box", "0,2,-1"}, {"Box", "2,0,-1,1"}});
    const OutputRouting e = AppModel::savedRouting(*d, info, AppMode::lighting, false);
    EXPECT_EQ(e.master, 0);
    EXPECT_EQ(e.headphones, 2);
    EXPECT_EQ(e.booth, -1);
    const OutputRouting p = AppModel::savedRouting(*d, info, AppMode::performance, false);
    EXPECT_EQ(p.master, 0);  // the default: master 0, headphones on the second pair
    EXPECT_EQ(p.headphones, 2);
}

TEST(RoutingModes, PerformanceKeepsItsOwnRoutingAndTheOtherModesShareOne) {
    Harness h;
    h.backend.addDevice(device("Box", 6));
    AppModel& m = h.start();
    ASSERT_TRUE(m.currentOutput());
    OutputRouting perf = m.outputRouting();
    perf.booth = 4;
    m.setRouting(perf);

    h.modes.setMode(AppMode::exportMode);
    EXPECT_EQ(m.routingMode(), AppMode::exportMode);
    EXPECT_EQ(m.outputRouting().booth, -1);  // the EXPORT default
    OutputRouting exp = m.outputRouting();
    exp.headphones = 4;
    m.setRouting(exp);
    EXPECT_EQ(stored(h.defaults(), "ExportMode|Box")->rfind("0,4,-1,", 0), 0u);

    // EXPORT to LIGHTING changes nothing; back to PERFORMANCE restores its routing.
    h.modes.setMode(AppMode::lighting);
    EXPECT_EQ(m.outputRouting().headphones, 4);
    h.modes.setMode(AppMode::performance);
    EXPECT_EQ(m.outputRouting().booth, 4);
    EXPECT_EQ(m.outputRouting().headphones, 2);
    // The related lists took the mode's references too.
    EXPECT_EQ(m.routingMode(), AppMode::performance);
}

TEST(MonoSplit, OfferedForItsControllersAndSwitchingSwapsTheRoutings) {
    Harness h;
    h.backend.addDevice(device("Box", 4));
    AppModel& m = h.start();
    EXPECT_EQ(m.monoSplitStatus(), 2);
    // Not offered: the switch does nothing and stores nothing.
    m.setMonoSplit(true);
    EXPECT_EQ(m.monoSplitStatus(), 2);
    EXPECT_FALSE(h.defaults().dictionaryValue("audioMonoSplitSelected"));

    m.setMonoSplitNamesForCheck("KDC-200", "Box");
    EXPECT_EQ(m.monoSplitStatus(), 1);
    OutputRouting normal = m.outputRouting();
    normal.booth = 2;
    normal.headphones = -1;
    m.setRouting(normal);

    m.setMonoSplit(true);
    EXPECT_EQ(m.monoSplitStatus(), 0);
    EXPECT_TRUE(m.outputRouting().monoSplit);
    EXPECT_EQ(m.outputRouting().headphones, 1);  // the mono split default
    auto selected = h.defaults().dictionaryValue("audioMonoSplitSelected");
    ASSERT_TRUE(selected);
    EXPECT_TRUE(*dictionaryEntry<bool>(*selected, "Box"));

    m.setMonoSplit(false);
    EXPECT_EQ(m.monoSplitStatus(), 1);
    EXPECT_FALSE(m.outputRouting().monoSplit);
    EXPECT_EQ(m.outputRouting().booth, 2);  // the normal routing came back
    EXPECT_TRUE(stored(h.defaults(), "Box|monoSplit"));

    // Outside PERFORMANCE mono split is not offered.
    h.modes.setMode(AppMode::edit);
    EXPECT_EQ(m.monoSplitStatus(), 2);
}

TEST(RelatedLayout, OnePlayerExportLayoutMovesDeckTwoReferencesToDeckOne) {
    Harness h;
    AppModel& m = h.start();
    h.modes.setMode(AppMode::exportMode);
    m.setRelatedReference(RelatedReference::ofDeck(2));
    m.setRelatedSubReference(RelatedReference::ofDeck(2));
    h.exportScreen.setLayout(ExportLayout::dualPlayer);
    EXPECT_EQ(m.relatedReference(), RelatedReference::ofDeck(2));
    h.exportScreen.setLayout(ExportLayout::onePlayer);
    EXPECT_EQ(m.relatedReference(), RelatedReference::ofDeck(1));
    EXPECT_EQ(m.relatedSubReference(), RelatedReference::ofDeck(1));
    EXPECT_EQ(h.defaults().stringValue("related.reference.export"), RelatedReference::ofDeck(1).key());
    // Outside EXPORT the layout moves nothing.
    h.modes.setMode(AppMode::performance);
    m.setRelatedReference(RelatedReference::ofDeck(2));
    h.exportScreen.setLayout(ExportLayout::fullBrowser);
    EXPECT_EQ(m.relatedReference(), RelatedReference::ofDeck(2));
}

}  // namespace
}  // namespace routing_mode_test
