#include "library/browse/track_file_info.h"

#include <cstdio>
#include <functional>

#include "platform/calendar.h"
#include "platform/json.h"
#include "platform/number_format.h"

namespace sorvane {

namespace {

void mix(size_t& h, size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }

std::string lowerASCII(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

const char* const kTextKeys[] = {"albumArtist", "originalArtist", "mixName", "lyricist",
                                 "grouping",    "releaseDate",    "dateCreated"};
const char* const kNumberKeys[] = {"bitrate", "sampleRate", "bitDepth", "fileSize"};

}  // namespace

size_t TrackFileInfo::hash() const {
    size_t h = 0;
    for (const std::string* s : {&albumArtist, &originalArtist, &mixName, &lyricist, &grouping, &releaseDate,
                                 &dateCreated}) {
        mix(h, std::hash<std::string>{}(*s));
    }
    for (const std::optional<int64_t>* n : {&bitrate, &sampleRate, &bitDepth, &fileSize}) {
        if (*n) {
            mix(h, 1);
            mix(h, std::hash<int64_t>{}(**n));
        } else {
            mix(h, 0);
        }
    }
    return h;
}

std::optional<TrackFileInfo> TrackFileInfo::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    TrackFileInfo info;
    std::string* texts[] = {&info.albumArtist, &info.originalArtist, &info.mixName, &info.lyricist,
                            &info.grouping,    &info.releaseDate,    &info.dateCreated};
    for (size_t i = 0; i < 7; ++i) {
        const auto it = value.find(kTextKeys[i]);
        if (it == value.end() || !it->is_string()) return std::nullopt;
        *texts[i] = it->get<std::string>();
    }
    std::optional<int64_t>* numbers[] = {&info.bitrate, &info.sampleRate, &info.bitDepth, &info.fileSize};
    for (size_t i = 0; i < 4; ++i) {
        const auto it = value.find(kNumberKeys[i]);
        if (it == value.end() || it->is_null()) continue;
        if (it->is_number_integer()) {
            *numbers[i] = it->get<int64_t>();
        } else if (it->is_number_float()) {
            // Only whole numbers within range: the field is an integer.
            const double d = it->get<double>();
            if (!(d >= -9.2e18 && d <= 9.2e18) || d != double(int64_t(d))) return std::nullopt;
            *numbers[i] = int64_t(d);
        } else {
            return std::nullopt;
        }
    }
    return info;
}

Json TrackFileInfo::toJson() const {
    Json j = Json::object();
    const std::string* texts[] = {&albumArtist, &originalArtist, &mixName, &lyricist,
                                  &grouping,    &releaseDate,    &dateCreated};
    for (size_t i = 0; i < 7; ++i) j[kTextKeys[i]] = *texts[i];
    const std::optional<int64_t>* numbers[] = {&bitrate, &sampleRate, &bitDepth, &fileSize};
    for (size_t i = 0; i < 4; ++i) {
        if (*numbers[i]) j[kNumberKeys[i]] = **numbers[i];
    }
    return j;
}

// ------------------------------------------------------------------ file types

int64_t TrackFileType::code(std::string_view fileExtension) {
    const std::string e = lowerASCII(fileExtension);
    if (e == "mp3") return mp3;
    if (e == "mp4") return mp4;
    if (e == "m4a") return m4a;
    if (e == "flac" || e == "fla") return flac;
    if (e == "wav") return wav;
    if (e == "aif" || e == "aiff") return aiff;
    if (e == "m4v" || e == "mpg" || e == "mpeg" || e == "avi" || e == "mov") return video;
    return unknown;
}

int64_t TrackFileType::code(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    if (ext.size() < 2) return unknown;
    return code(std::string_view(ext).substr(1));
}

std::string TrackFileType::xmlKind(int64_t c) {
    switch (c) {
    case mp3: return "MP3 File";
    case aac: return "AAC File";
    case mp4: return "MP4 File";
    case m4a: return "M4A File";
    case flac: return "FLAC File";
    case alac: return "ALAC File";
    case wav: return "WAV File";
    case aiff: return "AIFF File";
    default: return "Unknown Format";
    }
}

std::optional<int64_t> TrackFileType::codeForXmlKind(std::string_view kind) {
    for (int64_t c : {mp3, aac, mp4, m4a, flac, alac, wav, aiff}) {
        if (xmlKind(c) == kind) return c;
    }
    return std::nullopt;
}

std::string TrackFileType::columnText(int64_t c, std::string_view fileExtension) {
    switch (c) {
    case mp3: return "MP3";
    case aac: return "AAC";
    case mp4: return "MP4";
    case m4a: return "M4A";
    case flac: return "FLAC";
    case alac: return "ALAC";
    case wav: return "WAV";
    case aiff: return "AIFF";
    case video: return lowerASCII(fileExtension) == "avi" ? "AVI" : "";
    default: return "";
    }
}

// ------------------------------------------------------------------ column texts

std::string TrackColumnText::bitrate(std::optional<int64_t> value, int64_t fileType) {
    if (!value) return "";
    if (*value == 0 && fileType != TrackFileType::wav && fileType != TrackFileType::aiff) return "VBR";
    return std::to_string(*value) + " kbps";
}

std::string TrackColumnText::sampleRate(std::optional<int64_t> value) {
    return value ? std::to_string(*value) + " Hz" : "";
}

std::string TrackColumnText::bitDepth(std::optional<int64_t> value) {
    if (!value) return "";
    return *value == 0 ? "N/A" : std::to_string(*value);
}

std::string TrackColumnText::discNumber(std::optional<int64_t> value) { return value ? std::to_string(*value) : ""; }

std::string TrackColumnText::fileSize(std::optional<int64_t> bytes, const std::string& locale,
                                      const SizeUnits& units) {
    if (!bytes || *bytes < 1) return "";
    const int64_t n = *bytes;
    double value;
    const std::string* word;
    if (n == 1) {
        value = 1;
        word = &units.byte;
    } else if (n < 1024) {
        value = double(n);
        word = &units.bytes;
    } else if (n < 1048576) {
        value = double(n) / 1024.0;
        word = &units.kb;
    } else if (n < 1073741824) {
        value = double(n) / 1048576.0;
        word = &units.mb;
    } else {
        value = double(n) / 1073741824.0;
        word = &units.gb;
    }
    std::string number = formatDecimal(value, locale, 1).value_or(std::string());
    if (number.empty()) number = formatShortest(value);
    return number + " " + *word;
}

// ------------------------------------------------------------------ day texts

std::string CratelineDateText::string(double date, const TimeZone& zone) {
    ZoneCalendar cal(zone.identifier);
    const CivilDate d = cal.date(unixSecondsFromReference(date));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d", int(d.year), int(d.month), int(d.day));
    return buf;
}

std::optional<int64_t> CratelineDateText::day(std::string_view text) {
    std::vector<std::optional<int64_t>> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('-', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            piece = piece.substr(0, 4);
            // Up to four digits with an optional sign: no overflow possible.
            std::optional<int64_t> v;
            size_t i = 0;
            bool negative = false;
            if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
            if (i < piece.size()) {
                int64_t x = 0;
                bool ok = true;
                for (; i < piece.size(); ++i) {
                    if (piece[i] < '0' || piece[i] > '9') {
                        ok = false;
                        break;
                    }
                    x = x * 10 + (piece[i] - '0');
                }
                if (ok) v = negative ? -x : x;
            }
            pieces.push_back(v);
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    if (pieces.size() < 3 || !pieces[0] || !pieces[1] || !pieces[2]) return std::nullopt;
    int64_t y = *pieces[0];
    const int64_t m = *pieces[1];
    const int64_t d = *pieces[2];
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    if (m <= 2) y -= 1;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = era * 146097 + doe - 719468;
    if (days <= 0) return std::nullopt;
    return days;
}

std::string ReleaseDateTag::normalised(std::string_view tag) {
    if (tag.empty()) return "";
    std::string s(tag);
    for (char& c : s) {
        if (c == ' ') c = '-';
    }
    if (const size_t t = s.find('T'); t != std::string::npos) s.resize(t);
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = s.find('-', start);
        pieces.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (pieces.size() == 1) {
        pieces.push_back("01");
        pieces.push_back("01");
    } else if (pieces.size() == 2) {
        pieces.push_back("01");
    }
    return pieces[0] + "-" + pieces[1] + "-" + pieces[2];
}

}  // namespace sorvane
