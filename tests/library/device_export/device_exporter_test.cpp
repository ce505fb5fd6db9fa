// The export workflow's pure rules with known answers: names and numbering on the medium, the
// analysis folder hash, identifiers, file-system names and room, the refusal table, MP3 frames and
// bit rates, the listed media rule, the export log, and the history record's form.
#include <gtest/gtest.h>

#include <fstream>

#include "library/device_export/device_audio_info.h"
#include "library/device_export/device_export_log.h"
#include "library/device_export/device_export_naming.h"
#include "library/device_export/device_exporter.h"
#include "library/device_export/device_history_import.h"
#include "library/device_export/device_list_rule.h"
#include "library/device_export/device_pdb.h"
#include "platform/volume_info.h"
#include "support/synth.h"

namespace sorvane {
namespace device_exporter_test {
namespace {

namespace fs = std::filesystem;
using N = DeviceExportNaming;
using Kind = DeviceExporter::ExportError::Kind;

void put(const fs::path& file, const std::string& bytes = "x") {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(DeviceExportNaming, FoldersAndFiles) {
    struct Case {
        std::string name, folder;
    } folders[] = {{"", "UnknownArtist"},  {"   ", "UnknownArtist"}, {"AC/DC", "AC_DC"},
                   {"Vol.", "Vol_"},       {"a~b", "a_b"},          {"e\xCC\x81", "\xC3\xA9"}};
    for (const auto& c : folders) EXPECT_EQ(N::folder(c.name, "UnknownArtist"), c.folder) << c.name;
    EXPECT_EQ(N::folder(std::string(60, 'x'), "F"), std::string(48, 'x'));

    EXPECT_EQ(N::fileName("/m/" + std::string(60, 's') + ".mp3"), std::string(44, 's') + ".mp3");
    EXPECT_EQ(N::fileName("/m/.a:b"), ".a_b");
    EXPECT_EQ(N::numbered("Title.mp3", 2), "Title-2.mp3");
    EXPECT_EQ(N::numbered("Title", 2), "Title-2");

    // Two names that differ only in case share an album folder.
    test::TempDir root;
    std::set<std::string> used;
    auto taken = [](const std::string&) { return false; };
    auto folderOK = [](const std::string&) { return false; };
    DeviceExporter::Item a("a", "/music/Title.mp3", "A", 1), b("b", "/other/title.mp3", "B", 1);
    a.artist = b.artist = "X";
    a.album = b.album = "Y";
    EXPECT_EQ(DeviceExporter::uniqueDevicePath(a, used, taken, folderOK), "/Contents/X/Y/Title.mp3");
    EXPECT_EQ(DeviceExporter::uniqueDevicePath(b, used, taken, folderOK), "/Contents/X/Y/title-1.mp3");

    EXPECT_TRUE(N::hasSpecialCharacter("/Music/Live./a.mp3"));
    EXPECT_FALSE(N::hasSpecialCharacter("/Music/a.mp3"));
    EXPECT_FALSE(N::inPlacePath("/Volumes/USB2/a.mp3", "/Volumes/USB"));
    EXPECT_EQ(N::inPlacePath("/Volumes/USB/Music/a.mp3", "/Volumes/USB"), "/Music/a.mp3");
}

TEST(DeviceExportNaming, AnalysisFoldersAndNumbers) {
    EXPECT_EQ(N::analysisFolder(""), "/HALVORN/USBANLZ/P000/00000000");
    EXPECT_EQ(N::analysisFolderNumber(200002), 0x44u);
    EXPECT_EQ(N::analysisHash("/Contents/UnknownArtist/UnknownAlbum/a.mp3"), 76777u);
    EXPECT_EQ(N::analysisFolder("/Contents/UnknownArtist/UnknownAlbum/a.mp3"), "/HALVORN/USBANLZ/P07D/00012BE9");
    EXPECT_EQ(N::hexValue32("0000 copy"), 12);
    auto listing = [](std::vector<std::string> names) { return [names](const std::string&) { return names; }; };
    EXPECT_TRUE(N::analysisPath("/a", listing({"ANLZ0000.DAT", "ANLZ0000.EXT", "ANLZ0000.2EX"})).ends_with("/ANLZ0001.DAT"));
    EXPECT_TRUE(N::analysisPath("/a", listing({"ANLZFFFFFFFF.DAT"})).ends_with("/ANLZ0000.DAT"));
    EXPECT_EQ(DeviceExporter::safeName("  .hidden. ", "F"), "hidden");
    EXPECT_EQ(DeviceExporter::safeName("...", "F"), "F");
}

TEST(DeviceExporterManifest, TakingIdentifiers) {
    DeviceExporter::Manifest m;
    for (uint32_t id : {1u, 2u, 3u}) m.tracks["k" + std::to_string(id)].track.id = id;
    m.nextTrackID = 2;
    EXPECT_EQ(m.takeTrackID(), 4u);
    EXPECT_EQ(m.nextTrackID, 5u);
    DeviceExporter::Manifest empty;
    empty.nextTrackID = 0;
    EXPECT_EQ(empty.takeTrackID(), 1u);
    empty.nextTrackID = 0xFFFFFFFF;
    EXPECT_EQ(empty.takeTrackID(), std::nullopt);
}

TEST(DeviceExporterManifest, ReadingRefusesNewerAndSkipsBroken) {
    test::TempDir root;
    const auto file = root.path() / DeviceExporter::manifestPath;
    struct Case {
        std::string text;
        DeviceExporter::ManifestState state;
    } cases[] = {
        {"{\"version\":1,\"tracks\":{},\"playlists\":[],\"nextTrackID\":1,\"nextPlaylistID\":1,\"extra\":3}",
         DeviceExporter::ManifestState::present},
        {"{\"version\":1,\"tracks\":{},\"playlists\":[],\"nextTrackID\":1}", DeviceExporter::ManifestState::absent},
        {"{\"version\":2,\"tracks\":{},\"playlists\":[],\"nextTrackID\":1,\"nextPlaylistID\":1}",
         DeviceExporter::ManifestState::newer},
        {"not json", DeviceExporter::ManifestState::absent},
    };
    for (const auto& c : cases) {
        put(file, c.text);
        EXPECT_EQ(DeviceExporter::readManifest(root.path()).state, c.state) << c.text;
    }
    // An empty settings map is left out.
    DeviceExporter::Manifest m;
    m.mySettings.emplace();
    EXPECT_FALSE(DeviceExporter::toJson(m).contains("mySettings"));
}

TEST(DeviceExporterRefusal, Table) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        int manifestTracks;  // -1: no manifest
        int databaseRows;    // -1: no database
        std::optional<Kind> expected;
    } cases[] = {
        {"blank", {}, {}, -1, -1, std::nullopt},
        {"empty USBANLZ", {}, {"HALVORN/USBANLZ"}, -1, -1, std::nullopt},
        {"a file in USBANLZ", {"HALVORN/USBANLZ/x"}, {}, -1, -1, Kind::foreignLibrary},
        {"an old staging file", {"HALVORN/crateline/.export.pdb.svold"}, {}, -1, -1, std::nullopt},
        {"an ext staging file", {"HALVORN/crateline/.exportExt.pdb.svtmp"}, {}, -1, -1, Kind::foreignLibrary},
        {"a database", {}, {}, -1, 3, Kind::foreignLibrary},
        {"11 rows, 10 tracks", {}, {}, 10, 11, Kind::changedByAnotherApplication},
        {"9 rows, 10 tracks", {}, {}, 10, 9, std::nullopt},
        {"a foreign hidden folder", {".HALVORN/crateline"}, {}, 0, -1, Kind::changedByAnotherApplication},
        {"an empty hidden folder", {}, {".HALVORN"}, 0, -1, std::nullopt},
        {"another file beside the database", {"HALVORN/crateline/other.pdb"}, {}, 0, -1, Kind::changedByAnotherApplication},
    };
    for (const auto& c : cases) {
        test::TempDir root;
        for (const auto& f : c.files) put(root.path() / f);
        for (const auto& f : c.folders) fs::create_directories(root.path() / f);
        std::optional<DeviceExporter::Manifest> manifest;
        if (c.manifestTracks >= 0) {
            manifest.emplace();
            for (int i = 1; i <= c.manifestTracks; ++i) manifest->tracks["k" + std::to_string(i)].track.id = uint32_t(i);
        }
        if (c.databaseRows >= 0) {
            DeviceLibrary lib;
            for (int i = 1; i <= c.databaseRows; ++i) {
                DeviceTrack t;
                t.id = uint32_t(i);
                t.devicePath = "/Contents/" + std::to_string(i) + ".mp3";
                lib.tracks.push_back(t);
            }
            const auto bytes = DevicePDB::write(lib, {});
            put(root.path() / DeviceExporter::databasePath, std::string(bytes.begin(), bytes.end()));
        }
        const auto refused = DeviceExporter::refusal(root.path(), manifest);
        EXPECT_EQ(refused ? std::optional(refused->kind) : std::nullopt, c.expected) << c.what;
    }
}

TEST(DeviceExporterRoom, RuleAndEstimate) {
    EXPECT_FALSE(N::roomRefused(10, 100, 15));
    EXPECT_TRUE(N::roomRefused(10, 100, 14));
    EXPECT_FALSE(N::roomRefused(10, 100, 0));
    test::TempDir root;
    EXPECT_EQ(DeviceExporter::spaceNeeded({}, root.path()), 8000000);
    DeviceExporter::Item missing("k", root.path() / "missing.mp3", "M", 1);
    missing.artwork = std::vector<uint8_t>{1, 2, 3};
    EXPECT_EQ(DeviceExporter::spaceNeeded({missing}, root.path()), 8000000);
}

TEST(DeviceExportNaming, FileSystemNames) {
    struct Case {
        std::string type, from;
        uint32_t subtype;
        std::string name;
    } cases[] = {{"msdos", "", 1, "FAT"},          {"msdos", "", 2, "FAT32"},    {"msdos", "", 7, "OTHER"},
                 {"lifs", "msdos://disk4s1", 0, "FAT12"}, {"lifs", "MSDOS", 0, "OTHER"}, {"xhfsx", "", 0, "HFS"},
                 {"lifs", "exfat", 0, "exFAT"}};
    for (const auto& c : cases) EXPECT_EQ(N::fileSystemName(c.type, c.from, c.subtype), c.name) << c.type << c.from;
    // Linux mount types, mapped to the same names.
    struct Linux {
        std::string fsType, subtype;
        std::optional<int> bits;
        std::string name;
    } linux[] = {{"vfat", "", 16, "FAT"}, {"vfat", "", 32, "FAT32"}, {"vfat", "", 12, "FAT12"}, {"exfat", "", {}, "exFAT"},
                 {"ntfs3", "", {}, "NTFS"}, {"fuseblk", "ntfs", {}, "NTFS"}, {"hfsplus", "", {}, "HFS"},
                 {"ext4", "", {}, "OTHER"}};
    for (const auto& c : linux) {
        const auto t = N::linuxType(c.fsType, c.subtype, c.bits);
        EXPECT_EQ(N::fileSystemName(t.typeName, t.mountedFrom, t.subtype), c.name) << c.fsType;
    }
    EXPECT_TRUE(N::isNotSupportedFileSystem("NTFS"));
    EXPECT_FALSE(N::isNotSupportedFileSystem("FAT32"));

    const std::string mountInfo =
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "40 22 8:17 / /media/u/MY\\040STICK rw,nosuid - vfat /dev/sdb1 rw\n";
    const auto facts = volumeFactsFromMountInfo(mountInfo, "/media/u/MY STICK/Contents/a.mp3");
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->fsType, "vfat");
    EXPECT_EQ(facts->source, "/dev/sdb1");
    EXPECT_EQ(volumeFactsFromMountInfo(mountInfo, "/media/u/MY STICKS/a")->fsType, "ext4");
    struct Part {
        std::string name;
        DiskPartition expected;
    } parts[] = {{"sdb1", {"sdb", 1}},         {"/dev/mmcblk0p1", {"mmcblk0", 1}}, {"nvme0n1p2", {"nvme0n1", 2}},
                 {"sdb", {"sdb", 0}},          {"mmcblk0", {"mmcblk0", 0}},        {"sdc12", {"sdc", 12}}};
    for (const auto& p : parts) EXPECT_EQ(diskPartition(p.name), p.expected) << p.name;
}

TEST(DeviceAudioInfo, FramesAndRates) {
    std::vector<uint8_t> header = {0xFF, 0xFB, 0x90, 0x00};  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz
    EXPECT_EQ(MP3Frames::frame(header, 0), (MP3Frames::Frame{417, 1152}));
    header[2] = 0x92;  // padding
    EXPECT_EQ(MP3Frames::frame(header, 0), (MP3Frames::Frame{418, 1152}));
    for (uint8_t bad : {uint8_t(0xF0), uint8_t(0x9C)}) {  // bit-rate index 15, sampling index 3
        header[2] = bad;
        EXPECT_FALSE(MP3Frames::frame(header, 0));
    }
    // Ten frames after an ID3 tag of 1000 bytes, and a trailing ID3v1 block that is not read.
    std::vector<uint8_t> file = {'I', 'D', '3', 4, 0, 0, 0, 0, 7, 0x68};
    file.resize(1010, 0);
    for (int i = 0; i < 10; ++i) {
        std::vector<uint8_t> frame(417, 0);
        frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x90;
        file.insert(file.end(), frame.begin(), frame.end());
    }
    std::vector<uint8_t> tag(128, 0xFF);
    tag[0] = 'T', tag[1] = 'A', tag[2] = 'G';
    file.insert(file.end(), tag.begin(), tag.end());
    EXPECT_EQ(MP3Frames::sampleCount(file), 11520u);

    test::TempDir dir;
    const auto wav = dir.path() / "a.wav";
    test::writeWav(wav, test::toStereo(test::sine(440, 1, 44100), 44100), 16);
    const auto info = DeviceAudioInfo::read(wav, fs::file_size(wav), 1);
    EXPECT_EQ(info.bitrate, 1411);
    EXPECT_EQ(info.sampleDepth, 16);
    EXPECT_EQ(DeviceAudioInfo::read(dir.path() / "x.mp3", 5000000, 125).bitrate, 320);
    EXPECT_EQ(DeviceAudioInfo::read(dir.path() / "x.mp3", 5000000, 0).bitrate, 0);
}

TEST(DeviceListRule, FirstDataPartitionOfUSBOrSD) {
    using M = DeviceListRule::Media;
    auto media = [](int partition, std::optional<std::string> name, std::optional<std::string> content,
                    std::string protocol = "USB") {
        return M{"sdb", partition, protocol, name, content, true, true, "/media/stick"};
    };
    const M efi = media(1, "EFI System Partition", std::nullopt), data1 = media(1, "Data", "Linux"),
            map = media(1, std::nullopt, "APPLE_PARTITION_MAP");
    struct Case {
        const char* what;
        M first;
        M medium;
        bool listed;
    } cases[] = {{"after EFI", efi, media(2, "Data", std::nullopt), true},
                 {"EFI itself", efi, efi, false},
                 {"second data partition", data1, media(2, "Data", std::nullopt), false},
                 {"after a partition map", map, media(2, "Data", std::nullopt), true},
                 {"lower-case protocol", efi, media(2, "Data", std::nullopt, "usb"), false},
                 {"SD card", efi, media(2, "Data", std::nullopt, "Secure Digital"), true}};
    for (const auto& c : cases) {
        auto lookup = [&](const std::string&, int p) -> std::optional<M> {
            if (p == 1) return c.first;
            return std::nullopt;
        };
        EXPECT_EQ(DeviceListRule::listed(c.medium, lookup), c.listed) << c.what;
    }
    struct Bus {
        std::string path;
        std::optional<std::string> protocol;
    } buses[] = {{"/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", "USB"},
                 {"/sys/devices/platform/soc/fe340000.mmc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0/mmcblk0p1", "Secure Digital"},
                 {"/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1", std::nullopt}};
    for (const auto& b : buses) EXPECT_EQ(DeviceListRule::protocolOf(b.path), b.protocol) << b.path;
    EXPECT_EQ(DeviceListRule::partitionName("sdb", 2), "sdb2");
    EXPECT_EQ(DeviceListRule::partitionName("mmcblk0", 1), "mmcblk0p1");
    EXPECT_EQ(DeviceListRule::partitionName("nvme0n1", 2), "nvme0n1p2");
    M noPath = data1;
    noPath.volumePath.reset();
    EXPECT_FALSE(DeviceListRule::listed(noPath, nullptr));
}

TEST(DeviceExportLog, TextNameAndAppending) {
    using R = DeviceExporter::Reason;
    const DeviceExportLog::Words words{"H", "R", {"a", "b", "c", "d", "e", "f", "g"}, "Title", "Location"};
    const auto text = DeviceExportLog::text({{"/m/1.mp3", R::missing}, {"/m/2.mp3", R::notEnoughSpace}, {"/m/3", R::rowTooLarge}},
                                            words, [](const std::string& p) { return "t" + p.substr(3, 1); });
    EXPECT_EQ(*text,
              "H\r\nR\r\n[1] - a\r\n[2] - b\r\n[3] - c\r\n[4] - d\r\n[5] - e\r\n\r\n    Title\tLocation\r\n"
              "[1] t1\t/m/1.mp3\n[5] t2\t/m/2.mp3\n[?] t3\t/m/3\n");
    EXPECT_FALSE(DeviceExportLog::text({}, words, nullptr));
    // 2026-05-03 at noon UTC is that day in any zone within twelve hours.
    const double may3 = 1777809600;
    EXPECT_EQ(DeviceExportLog::fileName("Sorvane", may3), "Export Log Sorvane 2026-05-03.txt");
    test::TempDir dir;
    const auto first = DeviceExportLog::write(std::string("A\n"), dir.path(), "Sorvane", may3);
    const auto second = DeviceExportLog::write(std::string("B\n"), dir.path(), "Sorvane", may3);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    std::ifstream in(*first);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "A\n\nB\n");
    EXPECT_FALSE(DeviceExportLog::write(std::nullopt, dir.path(), "Sorvane", may3));
}

TEST(DeviceHistoryImport, RecordFormAndCraftedText) {
    DeviceHistoryImport::Candidate c{7, {"t"}, {1}, {DevicePDB::sorvaneMasterDBID}, {5}};
    DeviceHistoryImport::Record r;
    EXPECT_TRUE(r.add(c));
    EXPECT_FALSE(r.add(c));
    const auto back = DeviceHistoryImport::Record::fromXml(r.xml());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
    EXPECT_NE(r.xml().find("  <DEVICE-LIBRARY-PLUS/>\n"), std::string::npos);
    // Crafted text in a record never breaks it or matches: hashes are 64 hex digits or dropped.
    DeviceHistoryImport::Record crafted;
    crafted.plus.push_back({1, "</CONTENTS></HISTORY></DEVICE-LIBRARY-PLUS><X>"});
    const auto reread = DeviceHistoryImport::Record::fromXml(crafted.xml());
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->plus.empty());
    EXPECT_FALSE(DeviceHistoryImport::Record::fromXml("<OTHER/>"));
    EXPECT_EQ(DeviceHistoryImport::juceIntValue("  -12abc"), -12);
    EXPECT_EQ(DeviceHistoryImport::juceIntValue("99999999999"), 2147483647);
    EXPECT_EQ(DeviceHistoryImport::firstNumber("HISTORY d", {"HISTORY d", "HISTORY d (1)"}), 2);
}

TEST(DeviceHistoryImport, ApplyNamesHistoriesAndCapsPlayCounts) {
    LibraryStore store;
    for (auto [id, count] : {std::pair<std::string, int64_t>{"near", 65530}, {"over", 70000}}) {
        StoredTrack t;
        t.id = id;
        t.path = "/m/" + id + ".mp3";
        t.playCount = count;
        store.tracks[id] = t;
    }
    DeviceHistoryImport::Candidate ten{1, std::vector<std::string>(10, "near"), std::vector<uint32_t>(10, 1), {}, {}};
    DeviceHistoryImport::Candidate over{2, {"over"}, {2}, {}, {}};
    DeviceHistoryImport::Candidate third{3, {"near"}, {1}, {}, {}};
    const double now = 800000000;  // seconds since 2001
    const auto outcome = DeviceHistoryImport::apply({ten, over, third}, store, now, TimeZone::utc());
    const std::string day = History::dayString(now, TimeZone::utc());
    EXPECT_EQ(outcome.histories, (std::vector<std::string>{day, day + " (1)", day + " (2)"}));
    EXPECT_EQ(outcome.tracksAdded, 12);
    EXPECT_EQ(store.tracks.at("near").playCount, 65535);
    EXPECT_EQ(store.tracks.at("over").playCount, 70000);
}

}  // namespace
}  // namespace device_exporter_test
}  // namespace sorvane
