#include "model/library/track_readers.h"

#include <cmath>

#include "library/browse/track_record.h"
#include "library/store/mix_name_tag.h"
#include "library/store/track_artwork.h"
#include "platform/file_dates.h"
#include "platform/regular_file.h"
#include "platform/tag_reader.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// Common value: the first item with the key; empty counts as none.
std::optional<std::string> commonValue(const FileMetadata& m, const char* key) {
    for (const auto& i : m.common) {
        if (i.key != key) continue;
        if (i.text && !i.text->empty()) return i.text;
        return std::nullopt;
    }
    return std::nullopt;
}

struct Identifier {
    const char* space;
    const char* key;
};

// Number: the first item of each identifier in turn, as text, then as MP4 data, then as a number.
std::optional<int64_t> numberFor(const FileMetadata& m, std::initializer_list<Identifier> ids) {
    for (const auto& id : ids) {
        for (const auto& i : m.items) {
            if (i.space != id.space || i.key != id.key) continue;
            std::optional<int64_t> n;
            if (i.text) n = TrackNumberTag::parse(*i.text);
            if (!n && i.data && i.data->size() >= 4) n = TrackNumberTag::parseMP4(*i.data);
            if (!n && i.number && *i.number >= 1) n = i.number;
            if (n) return n;
            break;  // only the first item of an identifier is tried
        }
    }
    return std::nullopt;
}

// Text: every item of each identifier in turn; the first non-empty text.
std::string textFor(const FileMetadata& m, std::initializer_list<Identifier> ids) {
    for (const auto& id : ids) {
        for (const auto& i : m.items) {
            if (i.space == id.space && i.key == id.key && i.text && !i.text->empty()) return *i.text;
        }
    }
    return {};
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The first long-form item whose upper-cased key ends with the name and whose text loads.
std::optional<std::string> longForm(const FileMetadata& m, const std::string& name, bool nonEmpty) {
    for (const auto& i : m.items) {
        if (i.space != "itlk" || !endsWith(toUpper(i.key), name)) continue;
        if (!i.text || (nonEmpty && i.text->empty())) continue;
        return i.text;
    }
    return std::nullopt;
}

const std::string kMP4 = "mp4";

}  // namespace

TrackReaders::Tags TrackReaders::tags(const FileMetadata& m) {
    if (!m.opened) return {};
    return {commonValue(m, "title"), commonValue(m, "artist"), commonValue(m, "albumName"), commonValue(m, "type")};
}

TrackReaders::Numbers TrackReaders::numbers(const FileMetadata& m) {
    if (!m.opened) return {};
    return {numberFor(m, {{"id3", "TRCK"}, {"mp4", "trkn"}}), numberFor(m, {{"id3", "TPOS"}, {"mp4", "disk"}})};
}

void TrackReaders::fileInfoTexts(const FileMetadata& m, TrackFileInfo& info) {
    if (!m.opened) return;
    info.albumArtist = textFor(m, {{"id3", "TPE2"}, {"mp4", "aART"}});
    // The MP4 identifier is the lyrics atom: for MP4 files the lyrics fill this field.
    info.lyricist = textFor(m, {{"id3", "TEXT"}, {"mp4", "\xC2\xA9lyr"}});
    info.originalArtist = textFor(m, {{"id3", "TOPE"}});
    if (info.originalArtist.empty()) info.originalArtist = longForm(m, "ORIGINAL ARTIST", true).value_or("");
    // Any ID3 item: the mix name comes from the ID3 subtitle frame alone, even when it is missing.
    bool anyID3 = false;
    for (const auto& i : m.items) anyID3 = anyID3 || i.space == "id3";
    if (anyID3) {
        const std::string sub = textFor(m, {{"id3", MixNameTag::id3Frame}});
        info.mixName = MixNameTag::pick(sub.empty() ? std::nullopt : std::optional<std::string>(sub), std::nullopt);
    } else if (auto mp4 = longForm(m, MixNameTag::mp4FreeformName, false)) {
        info.mixName = MixNameTag::pick(std::nullopt, mp4);
    } else {
        info.mixName.clear();
    }
    info.releaseDate = ReleaseDateTag::normalised(textFor(m, {{"id3", "TDRL"}}));
}

TrackReaders::Tags TrackReaders::readTags(const fs::path& file) { return tags(readMetadata(file)); }

TrackReaders::Numbers TrackReaders::readNumbers(const fs::path& file) { return numbers(readMetadata(file)); }

namespace {

void fileFacts(const fs::path& file, TrackFileInfo& info) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (!ec && size <= uintmax_t(INT64_MAX)) info.fileSize = int64_t(size);
    const FileDates dates = fileDates(file);
    if (dates.created) {
        // Seconds since 1970 to seconds since 2001.
        info.dateCreated = CratelineDateText::string(*dates.created - 978307200.0, TimeZone::current());
    }
    const AudioStreamFacts facts = readAudioStreamFacts(file);
    if (!facts.opened) return;
    if (facts.sampleRate && *facts.sampleRate > 0 && std::isfinite(*facts.sampleRate) && *facts.sampleRate < 1e9)
        info.sampleRate = int64_t(std::llround(*facts.sampleRate));
    if (facts.bitRate) info.bitrate = *facts.bitRate / 1000;
    const int64_t type = TrackFileType::code(file);
    if (type == TrackFileType::flac || type == TrackFileType::wav || type == TrackFileType::aiff) {
        info.bitDepth = facts.sourceBits && *facts.sourceBits != 0 ? *facts.sourceBits : facts.bitsPerChannel;
    } else {
        info.bitDepth = 0;
    }
}

}  // namespace

TrackFileInfo TrackReaders::readFileInfo(const fs::path& file) {
    TrackFileInfo info;
    fileInfoTexts(readMetadata(file), info);
    fileFacts(file, info);
    return info;
}

TrackReaders::All TrackReaders::readAll(const fs::path& file) {
    All all;
    const FileMetadata m = readMetadata(file);
    // Readable: the file is there and opens. A present file without tags reads as no tags; one
    // that cannot be opened at all tells nothing.
    // Only a regular file counts: opening a FIFO would wait for a writer for ever.
    all.readable = m.opened || isReadableRegularFile(file);
    all.tags = tags(m);
    all.numbers = numbers(m);
    fileInfoTexts(m, all.info);
    fileFacts(file, all.info);
    return all;
}

std::shared_ptr<const std::string> TrackReaders::readArtwork(const fs::path& file) {
    const FileMetadata m = readMetadata(file);
    for (const auto& i : m.common) {
        if (i.key != "artwork") continue;
        if (!i.data || i.data->empty()) return nullptr;
        std::string b(i.data->begin(), i.data->end());
        if (!TrackArtwork::kind(b)) return nullptr;
        return std::make_shared<const std::string>(std::move(b));
    }
    return nullptr;
}

}  // namespace sorvane
