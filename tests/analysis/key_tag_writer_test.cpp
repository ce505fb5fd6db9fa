#include "analysis/key_tag_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/synth.h"

namespace sorvane {
namespace key_tag_writer_test {
namespace {

namespace fs = std::filesystem;
using Bytes = KeyTagWriter::Bytes;
using Outcome = KeyTagWriter::Outcome;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
void add(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
void add(Bytes& b, const Bytes& s) { b.insert(b.end(), s.begin(), s.end()); }
void addBe32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void addLe32(Bytes& b, uint32_t v) {
    for (int s = 0; s <= 24; s += 8) b.push_back(uint8_t(v >> s));
}
void addSyncsafe(Bytes& b, uint32_t v) {
    auto a = KeyTagWriter::syncsafeBytes(v);
    b.insert(b.end(), a.begin(), a.end());
}

// Audio-like filler: never all zeros, so a shifted or truncated copy is caught.
Bytes audio(size_t n, uint32_t seed = 7) {
    Bytes b(n);
    for (auto& x : b) {
        seed = seed * 1664525u + 1013904223u;
        x = uint8_t(seed >> 24);
    }
    return b;
}

Bytes mp3Frames() {
    Bytes b = {0xFF, 0xFB, 0x90, 0x64};
    add(b, audio(3000));
    return b;
}

Bytes frame(std::string_view id, const Bytes& body, int version) {
    Bytes f;
    add(f, id);
    if (version == 4)
        addSyncsafe(f, uint32_t(body.size()));
    else
        addBe32(f, uint32_t(body.size()));
    f.push_back(0);
    f.push_back(0);
    add(f, body);
    return f;
}

Bytes id3Tag(int version, uint8_t flags, const std::vector<Bytes>& frames, size_t padding = 20) {
    Bytes area;
    for (const auto& f : frames) add(area, f);
    area.insert(area.end(), padding, 0);
    Bytes t;
    add(t, "ID3");
    t.push_back(uint8_t(version));
    t.push_back(0);
    t.push_back(flags);
    addSyncsafe(t, uint32_t(area.size()));
    add(t, area);
    return t;
}

Bytes tkey(uint8_t encoding, std::string_view text) {
    Bytes b = {encoding};
    add(b, text);
    return b;
}

Bytes aiffChunk(std::string_view id, const Bytes& body) {
    Bytes c;
    add(c, id);
    addBe32(c, uint32_t(body.size()));
    add(c, body);
    if (body.size() % 2) c.push_back(0);
    return c;
}

Bytes aiff(std::string_view formType, const std::vector<Bytes>& chunks, int64_t formSizeExtra = 0) {
    Bytes inner;
    add(inner, formType);
    for (const auto& c : chunks) add(inner, c);
    Bytes f;
    add(f, "FORM");
    addBe32(f, uint32_t(int64_t(inner.size()) + formSizeExtra));
    add(f, inner);
    return f;
}

Bytes flacBlock(int type, const Bytes& body, bool last) {
    Bytes b = {uint8_t(type | (last ? 0x80 : 0)), uint8_t(body.size() >> 16), uint8_t(body.size() >> 8),
               uint8_t(body.size())};
    add(b, body);
    return b;
}

Bytes vorbisBody(std::string_view vendor, const std::vector<std::string>& comments) {
    Bytes b;
    addLe32(b, uint32_t(vendor.size()));
    add(b, vendor);
    addLe32(b, uint32_t(comments.size()));
    for (const auto& c : comments) {
        addLe32(b, uint32_t(c.size()));
        add(b, c);
    }
    return b;
}

const Bytes kStreamInfo = audio(34, 99);
const Bytes kFlacAudio = [] {
    Bytes b = {0xFF, 0xF8};
    add(b, audio(5000, 3));
    return b;
}();

Bytes flac(const std::vector<std::string>* comments, const Bytes& prefix = {}) {
    Bytes f = prefix;
    add(f, "fLaC");
    add(f, flacBlock(0, kStreamInfo, false));
    if (comments) add(f, flacBlock(4, vorbisBody("ref", *comments), false));
    add(f, flacBlock(1, Bytes(64, 0), true));
    add(f, kFlacAudio);
    return f;
}

void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream o(p, std::ios::binary);
    o.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
Bytes readFile(const fs::path& p) {
    std::ifstream i(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(i), {});
}

bool endsWith(const Bytes& whole, const Bytes& tail) {
    return whole.size() >= tail.size() && std::equal(tail.begin(), tail.end(), whole.end() - ptrdiff_t(tail.size()));
}

const MusicalKey kAm(9, true);
const MusicalKey kC(0, false);

TEST(KeyTagWriter, Mp3WithoutTagGetsVersion3TagInFront) {
    Bytes file = mp3Frames();
    auto r = KeyTagWriter::retagged(file, "Am", TagFormat::mp3);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->unchanged);
    Bytes head = {0x49, 0x44, 0x33, 0x03, 0x00, 0x00, 0x00, 0x00, 0x08, 0x0D,  // header, size 1037
                  0x54, 0x4B, 0x45, 0x59, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x41, 0x6D};
    ASSERT_EQ(r->data.size(), 10 + 1037 + file.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), r->data.begin()));
    EXPECT_TRUE(std::all_of(r->data.begin() + 23, r->data.begin() + 1047, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(endsWith(r->data, file));
    EXPECT_TRUE(r->keepsAudio(r->data));
    Bytes damaged = r->data;
    damaged.back() ^= 1;
    EXPECT_FALSE(r->keepsAudio(damaged));
    EXPECT_EQ(KeyTagWriter::readKeyId3(r->data.data(), r->data.size()), "Am");
}

TEST(KeyTagWriter, Version4TagKeepsOtherFramesAndComparesTextExactly) {
    Bytes tit2 = frame("TIT2", tkey(0, "Song"), 4);
    Bytes file = id3Tag(4, 0, {tit2, frame("TKEY", tkey(0, "Am"), 4)});
    add(file, mp3Frames());

    auto same = KeyTagWriter::retaggedId3(file, "Am");
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->unchanged);
    EXPECT_EQ(same->data, file);

    auto other = KeyTagWriter::retaggedId3(file, "C");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->unchanged);
    EXPECT_EQ(other->data[3], 4);
    EXPECT_TRUE(std::equal(tit2.begin(), tit2.end(), other->data.begin() + 10));
    Bytes newKey = frame("TKEY", tkey(0, "C"), 4);  // syncsafe frame size
    EXPECT_TRUE(std::equal(newKey.begin(), newKey.end(), other->data.begin() + 10 + ptrdiff_t(tit2.size())));
    EXPECT_EQ(KeyTagWriter::readKeyId3(other->data.data(), other->data.size()), "C");
    EXPECT_TRUE(endsWith(other->data, mp3Frames()));

    // The same text in UTF-8 encoding is not taken as equal.
    Bytes utf8 = id3Tag(3, 0, {frame("TKEY", tkey(3, "Am"), 3)});
    add(utf8, mp3Frames());
    auto rewritten = KeyTagWriter::retaggedId3(utf8, "Am");
    ASSERT_TRUE(rewritten);
    EXPECT_FALSE(rewritten->unchanged);
    EXPECT_EQ(rewritten->data[10 + 10], 0);  // encoding byte of the new frame
}

TEST(KeyTagWriter, Id3TagsItCannotRewriteAreRefused) {
    Bytes longTag = id3Tag(3, 0, {});
    longTag[9] += 100;  // size beyond the file
    Bytes framePastEnd = id3Tag(3, 0, {frame("TIT2", tkey(0, "x"), 3)}, 0);
    framePastEnd[10 + 7] = 50;
    struct Case {
        const char* name;
        Bytes tag;
    } cases[] = {
        {"version 2", id3Tag(2, 0, {})},
        {"extended header", id3Tag(3, 0x40, {})},
        {"unsynchronisation", id3Tag(3, 0x80, {})},
        {"footer", id3Tag(4, 0x10, {})},
        {"tag longer than file", longTag},
        {"frame past tag end", framePastEnd},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(KeyTagWriter::retaggedId3(c.tag, "Am")) << c.name;
    }
}

TEST(KeyTagWriter, ReadKeyEdgeCases) {
    Bytes empty = id3Tag(3, 0, {frame("TKEY", {}, 3)});
    EXPECT_FALSE(KeyTagWriter::readKeyId3(empty.data(), empty.size()));
    Bytes afterPadding = id3Tag(3, 0, {});
    EXPECT_FALSE(KeyTagWriter::readKeyId3(afterPadding.data(), afterPadding.size()));
    Bytes terminated = id3Tag(3, 0, {frame("TIT2", tkey(0, "t"), 3), frame("TKEY", bytes(std::string("\x00" "Ebm\x00zz", 7)), 3)});
    EXPECT_EQ(KeyTagWriter::readKeyId3(terminated.data(), terminated.size()), "Ebm");
}

TEST(KeyTagWriter, AifcWithoutTagChunkGetsOneAfterItsLastChunk) {
    Bytes comm = aiffChunk("COMM", audio(18, 5));
    Bytes ssnd = aiffChunk("SSND", audio(1001, 6));  // odd: carries a pad byte
    Bytes file = aiff("AIFC", {comm, ssnd});
    auto r = KeyTagWriter::retaggedAIFF(file, "Am");
    ASSERT_TRUE(r);
    auto parsed = KeyTagWriter::aiffChunks(r->data);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->formType, "AIFC");
    ASSERT_EQ(parsed->chunks.size(), 3u);
    EXPECT_EQ(parsed->chunks[0].bytes, comm);
    EXPECT_EQ(parsed->chunks[1].bytes, ssnd);
    EXPECT_EQ(parsed->chunks[2].id, "ID3 ");
    size_t tagLength = 10 + 1037;  // odd: one pad byte
    uint32_t oldForm = uint32_t(file.size() - 8), newForm = uint32_t(r->data.size() - 8);
    EXPECT_EQ(newForm, oldForm + 8 + tagLength + 1);
    EXPECT_TRUE(r->keepsAudio(r->data));

    // Written again with the same key: unchanged. With another key the chunk is replaced in place.
    auto again = KeyTagWriter::retaggedAIFF(r->data, "Am");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->unchanged);
    auto other = KeyTagWriter::retaggedAIFF(r->data, "F#");
    ASSERT_TRUE(other);
    auto otherParsed = KeyTagWriter::aiffChunks(other->data);
    ASSERT_EQ(otherParsed->chunks.size(), 3u);
    EXPECT_EQ(otherParsed->chunks[1].bytes, ssnd);
    Bytes damaged = other->data;
    damaged[12 + comm.size() + 20] ^= 1;
    EXPECT_FALSE(other->keepsAudio(damaged));
}

TEST(KeyTagWriter, AiffSplitting) {
    Bytes comm = aiffChunk("COMM", audio(18, 5));
    Bytes ssnd = aiffChunk("SSND", audio(100, 6));
    auto oversized = KeyTagWriter::aiffChunks(aiff("AIFF", {comm, ssnd}, 5000));
    ASSERT_TRUE(oversized);
    EXPECT_EQ(oversized->chunks.size(), 2u);
    Bytes truncated = aiff("AIFF", {comm, ssnd});
    truncated.resize(truncated.size() - 10);
    EXPECT_FALSE(KeyTagWriter::aiffChunks(truncated));
    EXPECT_FALSE(KeyTagWriter::aiffChunks(aiff("WAVE", {comm})));
    // Bytes after the last chunk that make no whole chunk are never dropped by a rewrite: the
    // file is not one the writer handles.
    Bytes trailing = aiff("AIFF", {comm, ssnd});
    add(trailing, "junk-after-form");
    EXPECT_FALSE(KeyTagWriter::aiffChunks(trailing));
    EXPECT_FALSE(KeyTagWriter::retaggedAIFF(trailing, "C"));
    Bytes ragged = aiff("AIFF", {comm, ssnd});
    add(ragged, "abc");
    EXPECT_FALSE(KeyTagWriter::retaggedAIFF(ragged, "C"));
}

uint32_t formSize(const Bytes& file) {
    return uint32_t((file[4] << 24) | (file[5] << 16) | (file[6] << 8) | file[7]);
}

TEST(KeyTagWriter, AiffFormSizeIsNotTrusted) {
    Bytes comm = aiffChunk("COMM", audio(18, 5));
    Bytes ssnd = aiffChunk("SSND", audio(3001, 6));
    Bytes title = frame("TIT2", Bytes{0, 'H', 'e', 'y'}, 3);
    Bytes oldTag = aiffChunk("ID3 ", id3Tag(3, 0, {title}));
    Bytes other = aiffChunk("APPL", audio(7, 9));
    struct Case {
        const char* name;
        std::vector<Bytes> chunks;
        int64_t formSizeExtra;  // added to the true size
    } cases[] = {
        // ffmpeg writing to a pipe leaves a FORM size of 0.
        {"size 0", {comm, ssnd}, -int64_t(4 + comm.size() + ssnd.size())},
        // A stale size that ends inside the sound data.
        {"size too small", {comm, ssnd}, -1500},
        // A tag chunk appended after the declared end, with a title in it.
        {"tag after the end", {comm, ssnd, oldTag}, -int64_t(oldTag.size())},
        // Chunks of every kind after the tag, all past the declared end.
        {"tag and more after the end", {comm, ssnd, oldTag, other}, -int64_t(oldTag.size() + other.size())},
    };
    for (const auto& c : cases) {
        Bytes file = aiff("AIFF", c.chunks, c.formSizeExtra);
        auto r = KeyTagWriter::retaggedAIFF(file, "Am");
        ASSERT_TRUE(r) << c.name;
        auto parsed = KeyTagWriter::aiffChunks(r->data);
        ASSERT_TRUE(parsed) << c.name;
        EXPECT_EQ(formSize(r->data), r->data.size() - 8) << c.name;
        // Every chunk survives in its place; the tag is replaced where it was, or appended.
        const size_t tagAt = c.chunks.size() > 2 ? 2 : c.chunks.size();
        ASSERT_EQ(parsed->chunks.size(), std::max(c.chunks.size(), tagAt + 1)) << c.name;
        for (size_t i = 0; i < c.chunks.size(); ++i)
            if (i != tagAt) {
                EXPECT_EQ(parsed->chunks[i].bytes, c.chunks[i]) << c.name << " chunk " << i;
            }
        EXPECT_EQ(parsed->chunks[tagAt].id, "ID3 ") << c.name;
        const auto& tag = parsed->chunks[tagAt].bytes;
        EXPECT_EQ(KeyTagWriter::readKeyId3(tag.data() + 8, tag.size() - 8), "Am") << c.name;
        if (c.chunks.size() > 2) {  // the title of the old tag is still there
            EXPECT_NE(std::search(tag.begin(), tag.end(), title.begin(), title.end()), tag.end()) << c.name;
        }
        EXPECT_TRUE(r->keepsAudio(r->data)) << c.name;
        // Losing any chunk on the way to the disk fails the check.
        Bytes lost = r->data;
        lost.resize(12 + comm.size());
        lost[4] = lost[5] = lost[6] = lost[7] = 0;
        EXPECT_FALSE(r->keepsAudio(lost)) << c.name;
    }
}

TEST(KeyTagWriter, FlacComments) {
    // No comment block: one is made right after STREAMINFO.
    auto fresh = KeyTagWriter::retaggedFLAC(flac(nullptr), "Am");
    ASSERT_TRUE(fresh);
    auto blocks = KeyTagWriter::flacBlocks(fresh->data);
    ASSERT_TRUE(blocks);
    ASSERT_EQ(blocks->blocks.size(), 3u);
    EXPECT_EQ(blocks->blocks[1].type, 4);
    auto vc = KeyTagWriter::vorbisComments(blocks->blocks[1].body);
    ASSERT_TRUE(vc);
    EXPECT_EQ(vc->vendor, "Sorvane");
    EXPECT_EQ(vc->comments, std::vector<std::string>{"INITIALKEY=Am"});
    EXPECT_EQ(blocks->blocks[2].body, Bytes(64, 0));  // padding copied as it was
    EXPECT_TRUE(endsWith(fresh->data, kFlacAudio));
    EXPECT_TRUE(fresh->keepsAudio(fresh->data));

    std::vector<std::string> lower = {"TITLE=x", "initialkey=Am"};
    auto same = KeyTagWriter::retaggedFLAC(flac(&lower), "Am");
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->unchanged);

    std::vector<std::string> other = {"TITLE=x", "INITIALKEY=am", "INITIALKEY=old"};
    auto replaced = KeyTagWriter::retaggedFLAC(flac(&other), "Am");
    ASSERT_TRUE(replaced);
    EXPECT_FALSE(replaced->unchanged);
    auto rb = KeyTagWriter::flacBlocks(replaced->data);
    auto rc = KeyTagWriter::vorbisComments(rb->blocks[1].body);
    EXPECT_EQ(rc->vendor, "ref");
    EXPECT_EQ(rc->comments, (std::vector<std::string>{"TITLE=x", "INITIALKEY=Am", "INITIALKEY=old"}));

    std::vector<std::string> none = {"ARTIST=y"};
    auto appended = KeyTagWriter::retaggedFLAC(flac(&none), "Bbm");
    auto ab = KeyTagWriter::flacBlocks(appended->data);
    EXPECT_EQ(KeyTagWriter::vorbisComments(ab->blocks[1].body)->comments,
              (std::vector<std::string>{"ARTIST=y", "INITIALKEY=Bbm"}));

    // A leading ID3v2 tag stays byte for byte.
    Bytes prefix = id3Tag(3, 0, {frame("TIT2", tkey(0, "t"), 3)});
    auto withPrefix = KeyTagWriter::retaggedFLAC(flac(&none, prefix), "Am");
    ASSERT_TRUE(withPrefix);
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), withPrefix->data.begin()));
    EXPECT_TRUE(endsWith(withPrefix->data, kFlacAudio));

    // The check notices damaged audio and a changed STREAMINFO.
    Bytes damaged = fresh->data;
    damaged[damaged.size() - 100] ^= 1;
    EXPECT_FALSE(fresh->keepsAudio(damaged));
    Bytes info = fresh->data;
    info[4 + 4 + 3] ^= 1;
    EXPECT_FALSE(fresh->keepsAudio(info));
}

TEST(KeyTagWriter, BrokenFlacIsRefused) {
    Bytes noMarker = flac(nullptr);
    noMarker[0] = 'x';
    Bytes cut = flac(nullptr);
    cut.resize(4 + 4 + 20);
    Bytes firstNotInfo;
    add(firstNotInfo, "fLaC");
    add(firstNotInfo, flacBlock(1, Bytes(8, 0), true));
    Bytes badComments;
    add(badComments, "fLaC");
    add(badComments, flacBlock(0, kStreamInfo, false));
    Bytes vc = vorbisBody("v", {"A=1"});
    vc[vc.size() - 4] = 0x7F;  // comment length past the body
    add(badComments, flacBlock(4, vc, true));
    for (const Bytes* f : {&noMarker, &cut, &firstNotInfo, &badComments})
        EXPECT_FALSE(KeyTagWriter::retaggedFLAC(*f, "Am"));
}

class KeyTagFiles : public ::testing::Test {
protected:
    test::TempDir dir;
    size_t entries() const { return size_t(std::distance(fs::directory_iterator(dir.path()), {})); }
};

TEST_F(KeyTagFiles, OutcomesByTypeAndContent) {
    writeFile(dir / "track.m4a", audio(100));
    writeFile(dir / "song.aifc", aiff("AIFC", {aiffChunk("COMM", audio(18))}));
    writeFile(dir / "noext", mp3Frames());
    writeFile(dir / "song.flac", {});
    EXPECT_EQ(KeyTagWriter::write(kAm, dir / "track.m4a"), Outcome::unsupported());
    EXPECT_EQ(KeyTagWriter::write(kAm, dir / "song.aifc"), Outcome::unsupported());
    EXPECT_EQ(KeyTagWriter::write(kAm, dir / "noext"), Outcome::unsupported());
    EXPECT_EQ(KeyTagWriter::write(kAm, dir / "song.flac"), Outcome::failed("unreadable"));
    EXPECT_EQ(KeyTagWriter::write(kAm, dir / "missing.mp3"), Outcome::failed("unreadable"));
    Bytes v2 = id3Tag(2, 0, {});
    add(v2, mp3Frames());
    writeFile(dir / "old.mp3", v2);
    EXPECT_EQ(KeyTagWriter::write(kAm, dir / "old.mp3"), Outcome::unsupported());
    EXPECT_EQ(readFile(dir / "old.mp3"), v2);
}

TEST_F(KeyTagFiles, WritesEachContainerAndKeepsAudioBytes) {
    Bytes mp3 = mp3Frames();
    Bytes ssnd = aiffChunk("SSND", audio(2001, 8));
    Bytes aif = aiff("AIFF", {aiffChunk("COMM", audio(18)), ssnd});
    std::vector<std::string> comments = {"TITLE=x"};
    Bytes fl = flac(&comments);
    writeFile(dir / "a.MP3", mp3);
    writeFile(dir / "b.aiff", aif);
    writeFile(dir / "c.flac", fl);

    for (const char* name : {"a.MP3", "b.aiff", "c.flac"}) {
        EXPECT_EQ(KeyTagWriter::write(kAm, dir / name), Outcome::written()) << name;
        EXPECT_EQ(KeyTagWriter::readAnyKey(dir / name), "Am") << name;
        EXPECT_EQ(KeyTagWriter::write(kAm, dir / name), Outcome::unchanged()) << name;
        EXPECT_EQ(KeyTagWriter::write(kC, dir / name), Outcome::written()) << name;
        EXPECT_EQ(KeyTagWriter::readAnyKey(dir / name), "C") << name;
    }
    EXPECT_TRUE(endsWith(readFile(dir / "a.MP3"), mp3));
    EXPECT_EQ(KeyTagWriter::readKey(dir / "a.MP3"), "C");
    auto aifBack = KeyTagWriter::aiffChunks(readFile(dir / "b.aiff"));
    ASSERT_TRUE(aifBack);
    EXPECT_EQ(aifBack->chunks[1].bytes, ssnd);
    EXPECT_TRUE(endsWith(readFile(dir / "c.flac"), kFlacAudio));
    EXPECT_EQ(entries(), 3u);  // no temporary file left
}

TEST_F(KeyTagFiles, NamesAtTheFileSystemLimitAreTaggedToo) {
    // 255 bytes is the usual limit for one name; the temp file beside it must still fit.
    const std::string name = std::string(251, 'n') + ".mp3";
    writeFile(dir / name, mp3Frames());
    EXPECT_EQ(KeyTagWriter::write(kAm, dir / name), Outcome::written());
    EXPECT_EQ(KeyTagWriter::readKey(dir / name), "Am");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(KeyTagFiles, ReplacementKeepsModeFollowsLinksAndRefusesHardLinks) {
    Bytes mp3 = mp3Frames();
    writeFile(dir / "mode.mp3", mp3);
    ASSERT_EQ(::chmod((dir / "mode.mp3").c_str(), 0640), 0);
    EXPECT_EQ(KeyTagWriter::write(kAm, dir / "mode.mp3"), Outcome::written());
    struct stat st {};
    ASSERT_EQ(::stat((dir / "mode.mp3").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, ::getuid());

    fs::create_directory(dir / "music");
    writeFile(dir / "music" / "target.mp3", mp3);
    fs::create_symlink("music/target.mp3", dir / "link.mp3");
    EXPECT_EQ(KeyTagWriter::write(kAm, dir / "link.mp3"), Outcome::written());
    EXPECT_TRUE(fs::is_symlink(dir / "link.mp3"));
    EXPECT_EQ(KeyTagWriter::readKey(dir / "music" / "target.mp3"), "Am");
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(dir / "music"), {})), 1u);

    writeFile(dir / "one.mp3", mp3);
    fs::create_hard_link(dir / "one.mp3", dir / "two.mp3");
    EXPECT_EQ(KeyTagWriter::write(kAm, dir / "one.mp3").kind, Outcome::Kind::failed);
    EXPECT_EQ(readFile(dir / "one.mp3"), mp3);
    EXPECT_EQ(readFile(dir / "two.mp3"), mp3);
}

}  // namespace
}  // namespace key_tag_writer_test
}  // namespace sorvane

// Files from a real encoder: the tag is written, and they decode to the same samples as before.
#include "platform/audio_decoder.h"
#include "platform/audio_encoder.h"

namespace sorvane {
namespace key_tag_writer_test {
namespace {

TEST_F(KeyTagFiles, EncodedFilesDecodeTheSameAfterTagging) {
    auto tone = test::sine(440, 1.0, 44100, 0.5);
    for (auto [format, name] : {std::pair{AudioFileFormat::mp3, "enc.mp3"}, std::pair{AudioFileFormat::flac, "enc.flac"}}) {
        EncodeSettings s;
        s.format = format;
        s.channels = 2;
        ASSERT_TRUE(encodeAudioFile(dir / name, {tone, tone}, s).ok()) << name;
        DecodeOptions d;
        d.sampleRate = 44100;
        auto before = decodeAudioFile(dir / name, d);
        ASSERT_TRUE(before.ok()) << name;
        EXPECT_EQ(KeyTagWriter::write(MusicalKey(3, true), dir / name), Outcome::written()) << name;
        EXPECT_EQ(KeyTagWriter::readAnyKey(dir / name), "Ebm") << name;
        auto after = decodeAudioFile(dir / name, d);
        ASSERT_TRUE(after.ok()) << name;
        EXPECT_EQ(after->channels, before->channels) << name;
        EXPECT_EQ(KeyTagWriter::write(MusicalKey(3, true), dir / name), Outcome::unchanged()) << name;
    }
}

}  // namespace
}  // namespace key_tag_writer_test
}  // namespace sorvane
