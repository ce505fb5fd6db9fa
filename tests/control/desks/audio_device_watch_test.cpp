// Which output device belongs to a controller, and which one the output prefers.
#include <gtest/gtest.h>

#include "control/desks/audio_device_watch.h"

namespace sorvane {
namespace audio_device_watch_test {
namespace {

ControllerProfile profile(std::string name, std::vector<std::string> match) {
    ControllerProfile p;
    p.name = std::move(name);
    p.match = std::move(match);
    return p;
}

TEST(ControllerAudioDevice, NamesDropMidiMakerPrefixesAndUnitNumbersLongestFirst) {
    const ControllerProfile flx = profile("Halvorn DJ KDC-FLX4", {"KDC-FLX4 MIDI", "DDJ"});
    EXPECT_EQ(ControllerAudioDevice::names(std::string("  KDC-FLX4 (2) "), &flx),
              (std::vector<std::string>{"KDC-FLX4", "FLX4", "DDJ"}));
    // Two characters or fewer say nothing; names equal but for case count once.
    const ControllerProfile shortNames = profile("XY", {"ab midi", "Deck One", "deck one"});
    EXPECT_EQ(ControllerAudioDevice::names(std::nullopt, &shortNames), (std::vector<std::string>{"Deck One"}));
}

TEST(ControllerAudioDevice, MatchPrefersAnExactNameThenTheLongestWholeWord) {
    const ControllerProfile rr = profile("Castellane KDC-RR", {"KDC-RR"});
    struct Case {
        std::vector<std::string> devices;
        std::optional<size_t> expected;
    };
    const Case cases[] = {
        {{"Built-in Output", "KDC-RR"}, 1},
        {{"Built-in Output", "Castellane KDC-RR Audio"}, 1},
        {{"KDC-RRX Audio", "Built-in Output"}, std::nullopt},  // not a whole word
        {{"Studio KDC-RR", "kdc-rr"}, 1},                       // an exact name wins over a word
        {{"Built-in Output"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControllerAudioDevice::match(c.devices, std::string("KDC-RR MIDI"), &rr), c.expected)
            << (c.devices.empty() ? "" : c.devices[0]);
    EXPECT_FALSE(ControllerAudioDevice::match({"KDC-RR"}, std::nullopt, nullptr));
}

TEST(AudioDeviceWatch, TheUsersChoiceWinsOverTheController) {
    const ControllerProfile rr = profile("KDC-RR", {});
    std::vector<AudioDeviceInfo> devices(2);
    devices[0].id = 1;
    devices[0].name = "Built-in Output";
    devices[1].id = 2;
    devices[1].name = "KDC-RR";
    EXPECT_EQ(AudioDeviceWatch::preferred(devices, std::nullopt, std::string("KDC-RR"), &rr)->id, 2u);
    EXPECT_EQ(AudioDeviceWatch::preferred(devices, std::string("Built-in Output"), std::string("KDC-RR"), &rr)->id, 1u);
    // A chosen device that is absent gives none; the controller is not asked.
    EXPECT_FALSE(AudioDeviceWatch::preferred(devices, std::string("Party Box"), std::string("KDC-RR"), &rr));
    EXPECT_FALSE(AudioDeviceWatch::preferred(devices, std::nullopt, std::nullopt, nullptr));
}

}  // namespace
}  // namespace audio_device_watch_test
}  // namespace sorvane
