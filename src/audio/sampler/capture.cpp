#include "audio/sampler/capture.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/mix_engine.h"
#include "audio/sampler/sequence_pattern.h"
#include "platform/hashing.h"

namespace sorvane::Capture {

namespace {
// Bytes of the UTF-8 sequence that starts with `lead` (1 for a stray continuation byte).
size_t captureSequenceBytes(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

bool captureSeparator(char c) {
    switch (c) {
    case '/': case ':': case '\\': case '?': case '%': case '*': case '|': case '"': case '<': case '>': return true;
    default: return false;
    }
}

// What follows the stem in a file name: a space, the date, "-", four characters and ".wav".
constexpr size_t kCaptureSuffixBytes = 1 + 19 + 1 + 4 + 4;
}  // namespace

Ref<TrackBuffer> extract(const TrackBuffer& track, double from, double to, const std::string& title) {
    if (!std::isfinite(from) || !std::isfinite(to)) return nullptr;
    const double rate = track.sampleRate();
    const double frames = double(track.frames());
    const double a = std::clamp(std::round(from * rate), 0.0, frames);
    const double b = std::clamp(std::round(to * rate), 0.0, frames);
    if (!std::isfinite(a) || !std::isfinite(b) || b - a < 16) return nullptr;
    const int64_t start = int64_t(a), end = int64_t(b);
    return TrackBuffer::copy(title, std::string(scheme) + makeUUID(), rate, track.left() + start, track.right() + start,
                             end - start);
}

std::string fileStem(const std::string& name) {
    std::string s;
    s.reserve(name.size());
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) continue;  // control characters, line breaks among them
        s += captureSeparator(c) ? '-' : c;
    }
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "Capture";
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    // At most 120 characters, and no more bytes than leave room for the rest of the name.
    const size_t byteLimit = fileNameBytes - kCaptureSuffixBytes;
    size_t at = 0, characters = 0;
    while (at < s.size() && characters < 120) {
        const size_t n = captureSequenceBytes(static_cast<unsigned char>(s[at]));
        if (at + n > byteLimit || at + n > s.size()) break;
        at += n;
        ++characters;
    }
    s.resize(at);
    return s.empty() ? "Capture" : s;
}

std::filesystem::path fileURL(const std::filesystem::path& folder, const std::string& name,
                              std::chrono::system_clock::time_point at) {
    const std::string base = fileStem(name) + " " + SequencePattern::stamp(at) + "-";
    for (;;) {
        const std::filesystem::path p = folder / (base + makeUUID().substr(0, 4) + ".wav");
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(p, ec))) return p;
    }
}

Result<std::filesystem::path, SaveError> save(const TrackBuffer& track, const std::string& name,
                                              const std::filesystem::path& folder,
                                              std::chrono::system_clock::time_point at) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(SaveError{folder.string(), ec.message()});
    const auto file = fileURL(folder, name, at);
    auto written = MixEngine::writeWAV(track, file);
    if (!written) return fail(SaveError{file.string(), written.error().description()});
    return file;
}

}  // namespace sorvane::Capture
