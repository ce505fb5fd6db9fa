// The players' settings files and link chunks, byte for byte: bodies from the defaults, origin
// tests, merging that keeps foreign bytes, reading back, and clamping of every value that enters.
#include <gtest/gtest.h>

#include "library/device_export/player_settings.h"
#include "platform/json.h"

namespace sorvane {
namespace player_settings_test {
namespace {

using Bytes = std::vector<uint8_t>;
using M = MySettingsFiles;
using Origin = M::Origin;

Bytes body(const Bytes& file, size_t from, size_t to) { return Bytes(file.begin() + long(from), file.begin() + long(to)); }
Bytes withZeros(Bytes b, size_t zeros) {
    b.resize(b.size() + zeros, 0);
    return b;
}
void fixChecksum(Bytes& f, size_t at, size_t from, size_t to) {
    const uint16_t crc = M::crc16(std::span<const uint8_t>(f).subspan(from, to - from));
    f[at] = uint8_t(crc), f[at + 1] = uint8_t(crc >> 8);
}

TEST(PlayerSettingsFiles, KnownBodiesFromTheDefaults) {
    const std::string digits = "123456789";
    EXPECT_EQ(M::crc16(Bytes(digits.begin(), digits.end())), 0x31C3);
    EXPECT_EQ(M::crc16(Bytes{}), 0);
    const DJSystemSettings d;
    const Bytes my = M::mySettingFile(d), my2 = M::mySetting2File(d), kmx = M::kmxMySettingFile(d);
    const Bytes dev = M::devSettingFile(DevSettings());
    EXPECT_EQ(body(my, 104, 144), (Bytes{0x78, 0x56, 0x34, 0x12, 0x02, 0, 0, 0, 0x81, 0x83, 0x81, 0x88, 0x81, 0x01,
                                         0x82, 0x81, 0x81, 0x01, 0x01, 0x01, 0x82, 0x80, 0x80, 0x81, 0x80, 0x81, 0x80, 0,
                                         0, 0x81, 0, 0, 0x81, 0x81, 0x81, 0x80, 0x81, 0x80, 0, 0}));
    EXPECT_EQ(body(my2, 104, 144), withZeros({0x81, 0x80, 0x83, 0x83, 0x81, 0x80, 0x80, 0, 0, 0, 0x80, 0x81, 0x85}, 27));
    EXPECT_EQ(M::kmxSlots(d), withZeros({0x81, 0x82, 0x80, 0x80, 0x81, 0x81, 0x80, 0x81, 0x80, 0x80, 0x85, 0x82, 0x80, 0,
                                         0x82, 0, 0x81, 0x81},
                                        14));
    EXPECT_EQ(body(dev, 104, 136), withZeros({0x78, 0x56, 0x34, 0x12, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 15));
    EXPECT_EQ(my.size(), 148u);
    EXPECT_EQ(my2.size(), 148u);
    EXPECT_EQ(kmx.size(), 160u);
    EXPECT_EQ(dev.size(), 140u);
    EXPECT_EQ(M::origin(my, M::mySetting), Origin::crateline);
    EXPECT_EQ(M::origin(my2, M::mySetting2), Origin::crateline);
    EXPECT_EQ(M::origin(kmx, M::kmxMySetting), Origin::crateline);
    EXPECT_EQ(M::origin(dev, M::devSetting), Origin::crateline);
    EXPECT_EQ(M::text(dev, 4), "HALVORN DJ");
    EXPECT_EQ(M::text(dev, 68), "7.2.19");
    EXPECT_EQ(M::get32(dev, 100), 32u);
    EXPECT_EQ(M::get32(dev, 136), M::crc16(body(dev, 104, 136)));
    const Bytes h = M::header(std::string(40, 'B'), "s", "v");
    EXPECT_EQ(body(h, 4, 36), withZeros(Bytes(31, 'B'), 1));
    // The checksum follows every chunk byte.
    DevSettings changed;
    changed.showUsername = 2;
    EXPECT_NE(M::get32(M::devSettingFile(changed), 136), M::get32(dev, 136));
}

TEST(PlayerSettingsFiles, DisplayFileOfAWaveformColourAlone) {
    const Bytes rgb = M::devSettingFile(int64_t(3));
    EXPECT_EQ(rgb[114], 3);
    EXPECT_EQ(body(rgb, 104, 136), withZeros({0x78, 0x56, 0x34, 0x12, 1, 0, 0, 0, 1, 1, 3, 1, 1, 1, 1, 1, 1}, 15));
    EXPECT_EQ(M::get32(rgb, 136), M::crc16(body(rgb, 104, 136)));
    // A colour the players do not have is clamped like any other field.
    EXPECT_EQ(M::devSettingFile(int64_t(2)), M::devSettingFile(DevSettings()));
}

TEST(PlayerSettingsFiles, OriginTests) {
    const DJSystemSettings d;
    Bytes my = M::mySettingFile(d);
    Bytes foreign = my;
    foreign[4] = 'X';
    EXPECT_EQ(M::origin(foreign, M::mySetting), Origin::equipment);
    Bytes broken = my;
    broken[120] ^= 1;
    EXPECT_EQ(M::origin(broken, M::mySetting), Origin::invalid);
    EXPECT_EQ(M::origin(body(my, 0, 147), M::mySetting), Origin::invalid);
    Bytes tail = my;
    tail[146] = 1;
    EXPECT_EQ(M::origin(tail, M::mySetting), Origin::invalid);
    const Bytes my2 = M::mySetting2File(d);
    EXPECT_EQ(M::origin(my2, M::mySetting), Origin::invalid);
    EXPECT_EQ(M::origin(my2, "OTHER.DAT"), Origin::invalid);
    Bytes kmx = M::kmxMySettingFile(d);
    kmx[4] = 'X';
    EXPECT_EQ(M::origin(kmx, M::kmxMySetting), Origin::invalid);
    Bytes dev = M::devSettingFile(DevSettings());
    dev[68] = '9';
    EXPECT_EQ(M::origin(dev, M::devSetting), Origin::crateline);
    EXPECT_EQ(M::read(dev, M::devSetting, d), std::nullopt);
    // A stated length far past the data is refused, whatever its size.
    Bytes huge = M::kmxMySettingFile(d);
    huge[100] = 0xFF, huge[101] = 0xFF, huge[102] = 0xFF, huge[103] = 0xFF;
    EXPECT_EQ(M::origin(huge, M::kmxMySetting), Origin::invalid);
}

TEST(PlayerSettingsFiles, MergingAndReading) {
    DJSystemSettings s;
    s.lcdBrightness = 1;
    Bytes drive = M::mySettingFile(DJSystemSettings());
    drive[113] = 0x00;  // an owned byte without its flag
    drive[117] = 0x07;  // a constant the medium changed
    drive[4] = 'X';
    fixChecksum(drive, 144, 104, 144);
    const auto merged = M::mergedMySetting(drive, s);
    ASSERT_TRUE(merged);
    EXPECT_EQ((*merged)[113], 0x01);
    EXPECT_EQ((*merged)[117], 0x07);
    EXPECT_EQ(M::origin(*merged, M::mySetting), Origin::crateline);
    EXPECT_EQ(M::mergedMySetting2(M::mySetting2File(DJSystemSettings()), s), M::mySetting2File(s));
    EXPECT_EQ(M::mergedMySetting(body(drive, 0, 100), s), std::nullopt);

    // A mixer file with length 60: its extra bytes and length survive.
    Bytes kmx = M::kmxMySettingFile(DJSystemSettings());
    kmx.resize(156);
    kmx[100] = 60;
    kmx.resize(164, 0xAB);
    kmx.resize(168, 0);
    fixChecksum(kmx, 164, 0, 164);
    ASSERT_EQ(M::origin(kmx, M::kmxMySetting), Origin::crateline);
    DJSystemSettings mixer;
    mixer.monoSplitA = 2;
    mixer.talkOverLevel = 4;
    const auto mergedKmx = M::mergedKMXMySetting(kmx, mixer);
    ASSERT_TRUE(mergedKmx);
    EXPECT_EQ(mergedKmx->size(), 168u);
    EXPECT_EQ((*mergedKmx)[160], 0xAB);
    EXPECT_EQ((*mergedKmx)[116 + 3], 0);
    EXPECT_EQ((*mergedKmx)[116 + 13], 0x82);
    EXPECT_EQ((*mergedKmx)[116 + 15], 0x84);
    const auto back = M::read(*mergedKmx, M::kmxMySetting, DJSystemSettings());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->monoSplitA, 2);
    EXPECT_EQ(back->talkOverLevel, 4);

    auto kmxWith = [](std::initializer_list<std::pair<size_t, uint8_t>> slots) {
        Bytes f = M::kmxMySettingFile(DJSystemSettings());
        for (auto [slot, v] : slots) f[116 + slot] = v;
        fixChecksum(f, 156, 0, 156);
        return *M::read(f, M::kmxMySetting, DJSystemSettings());
    };
    EXPECT_EQ(kmxWith({{3, 0x81}, {13, 0x82}}).monoSplitA, 2);
    EXPECT_EQ(kmxWith({{7, 0x00}, {15, 0x81}}).talkOverLevel, 4);
    EXPECT_EQ(kmxWith({{16, 0x83}, {17, 0x84}}).micEchoBeat, 3);
    EXPECT_EQ(kmxWith({{16, 0x85}, {17, 0x87}}).micEchoBeat, 4);
    EXPECT_EQ(kmxWith({{16, 0x83}, {17, 0x04}}).micEchoBeat, 4);

    Bytes loud = M::mySettingFile(DJSystemSettings());
    loud[113] = 0x8A;
    fixChecksum(loud, 144, 104, 144);
    DJSystemSettings base;
    base.lcdBrightness = 5;
    EXPECT_EQ(M::read(loud, M::mySetting, base)->lcdBrightness, 3);
    Bytes silent = M::mySettingFile(DJSystemSettings());
    for (size_t o = 112; o < 142; ++o)
        if (silent[o] & 0x80) silent[o] = 0;
    fixChecksum(silent, 144, 104, 144);
    EXPECT_EQ(M::read(silent, M::mySetting, base), base);
}

TEST(PlayerSettingsRecords, ClampingAndJson) {
    EXPECT_EQ(DJSystemSettings().clamped(), DJSystemSettings());
    DJSystemSettings s;
    s.lcdBrightness = 0;
    s.language = 19;
    s.micEchoBeat = -1;
    s.midiChannel = 16;
    s.talkOverLevel = 5;
    s.displayBrightness = 6;
    s.padBrightness = 0;
    s.tempoRange = 2;
    const auto c = s.clamped();
    EXPECT_EQ(c.lcdBrightness, 3);
    EXPECT_EQ(c.language, 1);
    EXPECT_EQ(c.micEchoBeat, 4);
    EXPECT_EQ(c.midiChannel, 0);
    EXPECT_EQ(c.talkOverLevel, 1);
    EXPECT_EQ(c.displayBrightness, 5);
    EXPECT_EQ(c.padBrightness, 3);
    EXPECT_EQ(c.tempoRange, 2);
    EXPECT_EQ(DJSystemSettings::ranges().size(), 46u);
    DJSystemSettings nine;
    nine.lcdBrightness = 9;
    Json j = nine.toJson();
    EXPECT_EQ(j.size(), 46u);
    EXPECT_EQ(DJSystemSettings::fromJson(j)->lcdBrightness, 9);
    j["extra"] = 1;
    EXPECT_TRUE(DJSystemSettings::fromJson(j));
    j.erase("micEchoBeat");
    EXPECT_FALSE(DJSystemSettings::fromJson(j));

    DevSettings d;
    d.waveformColor = 2;
    d.jogImage = 2;
    d.showUsername = 0;
    d.keyDisplay = 2;
    const auto dc = d.clamped();
    EXPECT_EQ(dc.waveformColor, 1);
    EXPECT_EQ(dc.jogImage, 1);
    EXPECT_EQ(dc.showUsername, 1);
    EXPECT_EQ(dc.keyDisplay, 2);
    EXPECT_EQ(DevSettings::fromJson(d.toJson()).value(), d);
    Bytes chunk = body(M::devSettingFile(DevSettings()), 104, 136);
    EXPECT_TRUE(DevSettings::isValidChunk(chunk));
    chunk[10] = 2;
    EXPECT_FALSE(DevSettings::isValidChunk(chunk));
    chunk[10] = 4;
    EXPECT_TRUE(DevSettings::isValidChunk(chunk));
    chunk[16] = 3;
    EXPECT_FALSE(DevSettings::isValidChunk(chunk));
    chunk[16] = 1;
    EXPECT_FALSE(DevSettings::isValidChunk(body(chunk, 0, 31)));
    chunk[0] = 0x12, chunk[1] = 0x34, chunk[2] = 0x56, chunk[3] = 0x78;
    EXPECT_FALSE(DevSettings::isValidChunk(chunk));
}

TEST(PlayerSettingsLink, ChunksAndWrites) {
    const DJSystemSettings d;
    Bytes expected = M::mySettingData(d);
    const Bytes second = M::mySetting2Data(d);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(MySettingsLink::chunk(d, std::nullopt), expected);
    EXPECT_EQ(MySettingsLink::chunk(d, Bytes(79, 5)), expected);
    Bytes extra(80, 0);
    extra[13] = 0x05;
    extra[9] = 0x85;
    const Bytes withExtra = MySettingsLink::chunk(d, extra);
    EXPECT_EQ(withExtra[13], 0x05);
    EXPECT_EQ(withExtra[9], 0x83);

    Bytes write(45, 0);
    write[9] = 0x86;
    write[13] = 0x85;
    write[40] = 0x82;
    auto applied = MySettingsLink::applyWrite(write, d, std::nullopt);
    EXPECT_EQ(applied.settings.lcdBrightness, 3);
    EXPECT_EQ(applied.extra[9], 0x83);
    EXPECT_EQ(applied.extra[13], 0x05);
    EXPECT_EQ(applied.settings.vinylSpeedAdjust, 2);
    EXPECT_EQ(applied.settings.beatJumpBeatValue, 5);
    EXPECT_EQ(body(applied.extra, 0, 8), (Bytes{0x78, 0x56, 0x34, 0x12, 0x02, 0, 0, 0}));
    write.assign(80, 0);
    write[40] = 0x83;
    write[52] = 0x85;
    write[9] = 0x05;
    applied = MySettingsLink::applyWrite(write, d, std::nullopt);
    EXPECT_EQ(applied.settings.vinylSpeedAdjust, 1);
    EXPECT_EQ(applied.extra[52], 0x85);
    EXPECT_EQ(applied.settings.lcdBrightness, 3);

    DevSettings dev;
    dev.keyDisplay = 2;
    EXPECT_EQ(MySettingsLink::devChunk(dev, Bytes(32, 9), 3), body(M::devSettingFile(DevSettings()), 104, 136));
    const Bytes kept = MySettingsLink::devChunk(dev, Bytes(32, 9), 4);
    EXPECT_EQ(kept[12], 2);
    EXPECT_EQ(kept[20], 9);

    Bytes devWrite = body(M::devSettingFile(DevSettings()), 104, 136);
    EXPECT_FALSE(MySettingsLink::applyDevWrite(body(devWrite, 0, 31), dev, std::nullopt));
    devWrite[10] = 2;
    EXPECT_FALSE(MySettingsLink::applyDevWrite(devWrite, dev, std::nullopt));
    devWrite[10] = 3;
    devWrite[12] = 2;
    devWrite[0] = 0;  // the start is forced
    auto devApplied = MySettingsLink::applyDevWrite(devWrite, dev, std::nullopt);
    ASSERT_TRUE(devApplied);
    EXPECT_EQ(devApplied->settings.waveformColor, 3);
    EXPECT_EQ(devApplied->settings.keyDisplay, 2);
    EXPECT_EQ(devApplied->extra[8], 1);
    // Values the chunk test lets through, 0 and a jog image of 2, are clamped before they land.
    devWrite[9] = 0;
    devWrite[15] = 2;
    devApplied = MySettingsLink::applyDevWrite(devWrite, dev, std::nullopt);
    ASSERT_TRUE(devApplied);
    EXPECT_EQ(devApplied->settings.overviewWaveform, 1);
    EXPECT_EQ(devApplied->settings.jogImage, 1);
    EXPECT_EQ(devApplied->extra[9], 1);
    EXPECT_EQ(devApplied->extra[15], 1);
}

}  // namespace
}  // namespace player_settings_test
}  // namespace sorvane
