#include "analysis/key_tag_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/hashing.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;
using Bytes = KeyTagWriter::Bytes;

namespace {

uint32_t syncsafeValue(const uint8_t* p) {
    return (uint32_t(p[0] & 0x7F) << 21) | (uint32_t(p[1] & 0x7F) << 14) | (uint32_t(p[2] & 0x7F) << 7) |
           uint32_t(p[3] & 0x7F);
}
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void putBe32(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void append(Bytes& out, const void* data, size_t size) {
    auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}
void append(Bytes& out, std::string_view s) { append(out, s.data(), s.size()); }
template <size_t N>
void append(Bytes& out, const std::array<uint8_t, N>& a) { append(out, a.data(), N); }

bool startsWith(const uint8_t* p, size_t size, std::string_view s) {
    return size >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

// Text of a TKEY body: after the encoding byte up to the first zero or the end.
std::string_view tkeyText(const uint8_t* body, size_t size) {
    if (size == 0) return {};
    const uint8_t* begin = body + 1;
    const uint8_t* end = std::find(begin, body + size, uint8_t(0));
    return {reinterpret_cast<const char*>(begin), size_t(end - begin)};
}

bool isId3ChunkId(std::string_view id) { return id == "ID3 " || id == "id3 "; }

// The chunks an AIFF check compares: every chunk but the first tag chunk, the one a retag
// replaces (or appends).
std::vector<KeyTagWriter::AiffChunk> keptChunks(const KeyTagWriter::AiffFile& file) {
    std::vector<KeyTagWriter::AiffChunk> out;
    bool tagSeen = false;
    for (const auto& c : file.chunks) {
        if (!tagSeen && isId3ChunkId(c.id)) {
            tagSeen = true;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// --- file access -----------------------------------------------------------------------------

std::string errnoText(int err) { return std::strerror(err); }

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Reads a whole regular file. Opening never blocks (FIFOs and devices are refused after fstat).
// On failure returns nullopt and sets err.
std::optional<Bytes> readRegularFile(const fs::path& path, int& err, struct stat* info = nullptr) {
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (f.fd < 0) {
        err = errno;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        err = errno;
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        err = EINVAL;
        return std::nullopt;
    }
    if (info) *info = st;
    Bytes data;
    if (st.st_size > 0) data.reserve(size_t(st.st_size));
    uint8_t buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return std::nullopt;
        }
        if (n == 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    return data;
}

bool writeAll(int fd, const Bytes& data, int& err) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, std::min<size_t>(data.size() - done, 1 << 20));
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        done += size_t(n);
    }
    return true;
}


}  // namespace

// --- small encoders ------------------------------------------------------------------------------

std::array<uint8_t, 4> KeyTagWriter::syncsafeBytes(uint32_t v) {
    return {uint8_t((v >> 21) & 0x7F), uint8_t((v >> 14) & 0x7F), uint8_t((v >> 7) & 0x7F), uint8_t(v & 0x7F)};
}

std::array<uint8_t, 4> KeyTagWriter::le32Bytes(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

std::string KeyTagWriter::text(const MusicalKey& key) { return key.name(); }

std::optional<TagFormat> KeyTagWriter::tagFormat(const fs::path& path) {
    std::string ext = path.extension().string();
    if (ext.empty()) return std::nullopt;
    ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "mp3") return TagFormat::mp3;
    if (ext == "aif" || ext == "aiff") return TagFormat::aiff;
    if (ext == "flac" || ext == "fla") return TagFormat::flac;
    return std::nullopt;
}

std::string KeyTagWriter::fieldName(std::string_view comment) {
    size_t eq = comment.find('=');
    std::string_view name = eq == std::string_view::npos ? comment : comment.substr(0, eq);
    return toUpper(sanitizeUTF8(name));
}

// --- ID3v2 -----------------------------------------------------------------------------------------

std::optional<KeyTagWriter::Id3Retag> KeyTagWriter::retaggedId3(const Bytes& in, std::string_view key) {
    int version = 3;
    size_t oldLength = 0;
    Bytes frames;
    if (in.size() >= 10 && startsWith(in.data(), in.size(), "ID3")) {
        version = in[3];
        if (version != 3 && version != 4) return std::nullopt;
        if (in[5] & (0x80 | 0x40 | 0x10)) return std::nullopt;
        oldLength = size_t(syncsafeValue(&in[6])) + 10;
        if (in.size() < oldLength) return std::nullopt;
        size_t p = 10;
        while (p + 10 <= oldLength && in[p] != 0) {
            uint64_t size = version == 4 ? syncsafeValue(&in[p + 4]) : be32(&in[p + 4]);
            uint64_t end = uint64_t(p) + 10 + size;
            if (end > oldLength) return std::nullopt;
            if (std::memcmp(&in[p], "TKEY", 4) == 0) {
                const uint8_t* body = &in[p + 10];
                if (size > 0 && body[0] == 0 && tkeyText(body, size_t(size)) == key)
                    return Id3Retag{in, oldLength, true};
            } else {
                append(frames, &in[p], size_t(end - p));
            }
            p = size_t(end);
        }
    }
    // The new TKEY frame, then fresh padding; the old padding goes.
    uint32_t bodySize = uint32_t(1 + key.size());
    append(frames, "TKEY");
    if (version == 4)
        append(frames, syncsafeBytes(bodySize));
    else
        putBe32(frames, bodySize);
    frames.push_back(0);
    frames.push_back(0);
    frames.push_back(0);  // ISO-8859-1
    append(frames, key);
    frames.insert(frames.end(), 1024, 0);
    if (frames.size() >= (size_t(1) << 28)) return std::nullopt;  // beyond a syncsafe size

    Id3Retag out;
    out.oldTagLength = oldLength;
    out.data.reserve(10 + frames.size() + (in.size() - oldLength));
    append(out.data, "ID3");
    out.data.push_back(uint8_t(version));
    out.data.push_back(0);
    out.data.push_back(0);
    append(out.data, syncsafeBytes(uint32_t(frames.size())));
    append(out.data, frames.data(), frames.size());
    append(out.data, in.data() + oldLength, in.size() - oldLength);
    return out;
}

std::optional<std::string> KeyTagWriter::readKeyId3(const uint8_t* data, size_t size) {
    if (size <= 10 || !startsWith(data, size, "ID3")) return std::nullopt;
    int version = data[3];
    size_t tagEnd = std::min<uint64_t>(size, uint64_t(syncsafeValue(data + 6)) + 10);
    size_t p = 10;
    while (p + 10 <= tagEnd) {
        if (data[p] == 0) return std::nullopt;
        uint64_t frameSize = version == 4 ? syncsafeValue(data + p + 4) : be32(data + p + 4);
        uint64_t end = uint64_t(p) + 10 + frameSize;
        if (end > tagEnd) return std::nullopt;
        if (std::memcmp(data + p, "TKEY", 4) == 0) {
            if (frameSize == 0) return std::nullopt;
            return sanitizeUTF8(tkeyText(data + p + 10, size_t(frameSize)));
        }
        p = size_t(end);
    }
    return std::nullopt;
}

// --- AIFF ----------------------------------------------------------------------------------------

std::optional<KeyTagWriter::AiffFile> KeyTagWriter::aiffChunks(const Bytes& file) {
    if (file.size() < 12 || !startsWith(file.data(), file.size(), "FORM")) return std::nullopt;
    std::string formType(reinterpret_cast<const char*>(&file[8]), 4);
    if (formType != "AIFF" && formType != "AIFC") return std::nullopt;
    // The declared form size is not trusted: writers to a pipe leave 0, others a stale value,
    // and tag chunks are found appended after the declared end. The chunks run to the file's
    // end; bytes there that are no whole chunk give no result, so a rewrite never drops them.
    const uint64_t end = file.size();
    AiffFile out;
    out.formType = formType;
    uint64_t offset = 12;
    while (offset + 8 <= end) {
        uint32_t s = be32(&file[offset + 4]);
        uint64_t chunkEnd = offset + 8 + s + (s % 2);
        if (chunkEnd > file.size()) return std::nullopt;
        AiffChunk c;
        c.id.assign(reinterpret_cast<const char*>(&file[offset]), 4);
        c.bytes.assign(file.begin() + ptrdiff_t(offset), file.begin() + ptrdiff_t(chunkEnd));
        out.chunks.push_back(std::move(c));
        offset = chunkEnd;
    }
    if (offset != end) return std::nullopt;
    return out;
}

std::optional<KeyTagWriter::Retag> KeyTagWriter::retaggedAIFF(const Bytes& file, std::string_view key) {
    auto parsed = aiffChunks(file);
    if (!parsed) return std::nullopt;
    auto& chunks = parsed->chunks;
    auto tagChunk = std::find_if(chunks.begin(), chunks.end(), [](const AiffChunk& c) { return isId3ChunkId(c.id); });
    Bytes payload;
    if (tagChunk != chunks.end()) {
        uint32_t s = be32(&tagChunk->bytes[4]);
        payload.assign(tagChunk->bytes.begin() + 8, tagChunk->bytes.begin() + 8 + s);
    }
    auto id3 = retaggedId3(payload, key);
    if (!id3) return std::nullopt;
    if (id3->unchanged) return Retag{file, true, [](const Bytes&) { return true; }};

    AiffChunk fresh;
    fresh.id = "ID3 ";
    append(fresh.bytes, "ID3 ");
    putBe32(fresh.bytes, uint32_t(id3->data.size()));
    append(fresh.bytes, id3->data.data(), id3->data.size());
    if (id3->data.size() % 2) fresh.bytes.push_back(0);

    std::vector<AiffChunk> original = keptChunks(*parsed);
    if (tagChunk != chunks.end())
        *tagChunk = std::move(fresh);
    else
        chunks.push_back(std::move(fresh));

    uint64_t formLength = 4;
    for (const auto& c : chunks) formLength += c.bytes.size();
    if (formLength > 0xFFFFFFFFull) return std::nullopt;

    Retag out;
    out.data.reserve(size_t(formLength) + 8);
    append(out.data, "FORM");
    putBe32(out.data, uint32_t(formLength));
    append(out.data, parsed->formType);
    for (const auto& c : chunks) append(out.data, c.bytes.data(), c.bytes.size());
    out.keepsAudio = [original = std::move(original)](const Bytes& readBack) {
        auto back = aiffChunks(readBack);
        return back && keptChunks(*back) == original;
    };
    return out;
}

// --- FLAC ----------------------------------------------------------------------------------------

std::optional<KeyTagWriter::FlacFile> KeyTagWriter::flacBlocks(const Bytes& file) {
    FlacFile out;
    uint64_t offset = 0;
    if (file.size() >= 10 && startsWith(file.data(), file.size(), "ID3")) {
        offset = uint64_t(syncsafeValue(&file[6])) + 10 + ((file[5] & 0x10) ? 10 : 0);
        if (offset > file.size()) return std::nullopt;
        out.prefix.assign(file.begin(), file.begin() + ptrdiff_t(offset));
    }
    if (offset + 4 > file.size() || std::memcmp(&file[offset], "fLaC", 4) != 0) return std::nullopt;
    offset += 4;
    for (;;) {
        if (offset + 4 > file.size()) return std::nullopt;
        uint8_t header = file[offset];
        uint64_t length = (uint64_t(file[offset + 1]) << 16) | (uint64_t(file[offset + 2]) << 8) | file[offset + 3];
        uint64_t bodyEnd = offset + 4 + length;
        if (bodyEnd > file.size()) return std::nullopt;
        FlacBlock b;
        b.type = header & 0x7F;
        b.body.assign(file.begin() + ptrdiff_t(offset + 4), file.begin() + ptrdiff_t(bodyEnd));
        out.blocks.push_back(std::move(b));
        offset = bodyEnd;
        if (header & 0x80) break;
    }
    if (out.blocks.front().type != 0) return std::nullopt;
    out.audioStart = size_t(offset);
    return out;
}

std::optional<KeyTagWriter::VorbisComments> KeyTagWriter::vorbisComments(const Bytes& body) {
    uint64_t p = 0;
    auto take32 = [&](uint32_t& v) {
        if (p + 4 > body.size()) return false;
        v = le32(&body[p]);
        p += 4;
        return true;
    };
    auto takeText = [&](uint32_t length, std::string& s) {
        if (p + length > body.size()) return false;
        s.assign(reinterpret_cast<const char*>(body.data() + p), length);
        p += length;
        return true;
    };
    VorbisComments out;
    uint32_t length = 0, count = 0;
    if (!take32(length) || !takeText(length, out.vendor) || !take32(count)) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        std::string c;
        if (!take32(length) || !takeText(length, c)) return std::nullopt;
        out.comments.push_back(std::move(c));
    }
    return out;
}

std::optional<KeyTagWriter::Retag> KeyTagWriter::retaggedFLAC(const Bytes& file, std::string_view key) {
    auto parsed = flacBlocks(file);
    if (!parsed) return std::nullopt;
    std::string entry = "INITIALKEY=" + std::string(key);
    auto& blocks = parsed->blocks;
    auto commentBlock = std::find_if(blocks.begin(), blocks.end(), [](const FlacBlock& b) { return b.type == 4; });
    if (commentBlock == blocks.end()) {
        FlacBlock b;
        b.type = 4;
        append(b.body, le32Bytes(7));
        append(b.body, "Sorvane");
        append(b.body, le32Bytes(1));
        append(b.body, le32Bytes(uint32_t(entry.size())));
        append(b.body, entry);
        blocks.insert(blocks.begin() + 1, std::move(b));
    } else {
        auto comments = vorbisComments(commentBlock->body);
        if (!comments) return std::nullopt;
        auto& list = comments->comments;
        auto existing = std::find_if(list.begin(), list.end(),
                                     [](const std::string& c) { return fieldName(c) == "INITIALKEY"; });
        if (existing != list.end()) {
            size_t eq = existing->find('=');
            std::string_view value = eq == std::string::npos ? std::string_view() : std::string_view(*existing).substr(eq + 1);
            if (value == key) return Retag{file, true, [](const Bytes&) { return true; }};
            *existing = entry;
        } else {
            list.push_back(entry);
        }
        Bytes body;
        append(body, le32Bytes(uint32_t(comments->vendor.size())));
        append(body, comments->vendor);
        append(body, le32Bytes(uint32_t(list.size())));
        for (const auto& c : list) {
            if (c.size() > 0xFFFFFFFFull) return std::nullopt;
            append(body, le32Bytes(uint32_t(c.size())));
            append(body, c);
        }
        commentBlock->body = std::move(body);
    }
    for (const auto& b : blocks)
        if (b.body.size() >= (size_t(1) << 24)) return std::nullopt;

    Retag out;
    append(out.data, parsed->prefix.data(), parsed->prefix.size());
    append(out.data, "fLaC");
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto& b = blocks[i];
        out.data.push_back(uint8_t(b.type | (i + 1 == blocks.size() ? 0x80 : 0)));
        uint32_t n = uint32_t(b.body.size());
        out.data.push_back(uint8_t(n >> 16));
        out.data.push_back(uint8_t(n >> 8));
        out.data.push_back(uint8_t(n));
        append(out.data, b.body.data(), b.body.size());
    }
    size_t metadataLength = out.data.size();
    size_t audioLength = file.size() - parsed->audioStart;
    append(out.data, file.data() + parsed->audioStart, audioLength);
    // The check holds its own reference to the old audio and first block, so it stays valid
    // whatever happens to the caller's buffer.
    auto audio = std::make_shared<const Bytes>(file.begin() + ptrdiff_t(parsed->audioStart), file.end());
    Bytes streamInfo = blocks.front().body;
    out.keepsAudio = [metadataLength, audio, streamInfo = std::move(streamInfo)](const Bytes& back) {
        if (back.size() < metadataLength || back.size() - metadataLength != audio->size()) return false;
        if (!std::equal(audio->begin(), audio->end(), back.end() - ptrdiff_t(audio->size()))) return false;
        auto parsedBack = flacBlocks(back);
        return parsedBack && parsedBack->blocks.front().body == streamInfo;
    };
    return out;
}

std::optional<KeyTagWriter::Retag> KeyTagWriter::retagged(const Bytes& file, std::string_view key, TagFormat format) {
    switch (format) {
        case TagFormat::mp3: {
            auto id3 = retaggedId3(file, key);
            if (!id3) return std::nullopt;
            if (id3->unchanged) return Retag{file, true, [](const Bytes&) { return true; }};
            size_t audioLength = file.size() - id3->oldTagLength;
            auto audio = std::make_shared<const Bytes>(file.begin() + ptrdiff_t(id3->oldTagLength), file.end());
            Retag out{std::move(id3->data), false, {}};
            out.keepsAudio = [audio, audioLength](const Bytes& back) {
                return back.size() >= audioLength &&
                       std::equal(audio->begin(), audio->end(), back.end() - ptrdiff_t(audioLength));
            };
            return out;
        }
        case TagFormat::aiff: return retaggedAIFF(file, key);
        case TagFormat::flac: return retaggedFLAC(file, key);
    }
    return std::nullopt;
}

// --- files ---------------------------------------------------------------------------------------

KeyTagWriter::Outcome KeyTagWriter::write(const MusicalKey& key, const fs::path& path) {
    return writeText(text(key), path);
}

KeyTagWriter::Outcome KeyTagWriter::writeText(std::string_view keyText, const fs::path& path) {
    auto format = tagFormat(path);
    if (!format) return Outcome::unsupported();

    // A link is followed: its target is the file that gets the new content, the link stays.
    fs::path target = path;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        target = fs::canonical(path, ec);
        if (ec) return Outcome::failed("unreadable");
    }

    int err = 0;
    struct stat info {};
    auto original = readRegularFile(target, err, &info);
    if (!original || original->empty()) return Outcome::failed("unreadable");

    auto retag = retagged(*original, keyText, *format);
    if (!retag) return Outcome::unsupported();
    if (retag->unchanged) return Outcome::unchanged();

    // Renaming over a file with other hard links would leave those names on the old content.
    if (info.st_nlink > 1) return Outcome::failed("the file has more than one hard link");

    fs::path temp = tempSiblingPath(target, ".sorvane-key-" + makeUUID());
    {
        Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (out.fd < 0) return Outcome::failed(errnoText(errno));
        bool ok = writeAll(out.fd, retag->data, err);
        if (ok) {
            // Owner first (it can clear set-id bits), then the mode bits; an owner the process may
            // not give away stays the writer's.
            if (::fchown(out.fd, info.st_uid, info.st_gid) != 0) (void)::fchown(out.fd, uid_t(-1), info.st_gid);
            if (::fchmod(out.fd, info.st_mode & 07777) != 0) {
                err = errno;
                ok = false;
            }
        }
        if (ok && ::fsync(out.fd) != 0) {
            err = errno;
            ok = false;
        }
        int fd = out.fd;
        out.fd = -1;
        if (::close(fd) != 0 && ok) {
            err = errno;
            ok = false;
        }
        if (!ok) {
            ::unlink(temp.c_str());
            return Outcome::failed(errnoText(err));
        }
    }

    auto back = readRegularFile(temp, err);
    if (!back) {
        ::unlink(temp.c_str());
        return Outcome::failed(errnoText(err));
    }
    if (back->size() != retag->data.size() || *back != retag->data || !retag->keepsAudio(*back)) {
        ::unlink(temp.c_str());
        return Outcome::failed("verify");
    }

    if (::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        return Outcome::failed(errnoText(err));
    }
    syncDirectory(target.parent_path());
    return Outcome::written();
}

std::optional<std::string> KeyTagWriter::readKey(const fs::path& path) {
    int err = 0;
    auto data = readRegularFile(path, err);
    if (!data) return std::nullopt;
    return readKeyId3(data->data(), data->size());
}

std::optional<std::string> KeyTagWriter::readAnyKey(const fs::path& path) {
    auto format = tagFormat(path);
    if (!format) return std::nullopt;
    int err = 0;
    auto data = readRegularFile(path, err);
    if (!data) return std::nullopt;
    switch (*format) {
        case TagFormat::mp3: return readKeyId3(data->data(), data->size());
        case TagFormat::aiff: {
            auto parsed = aiffChunks(*data);
            if (!parsed) return std::nullopt;
            for (const auto& c : parsed->chunks)
                if (isId3ChunkId(c.id)) return readKeyId3(c.bytes.data() + 8, c.bytes.size() - 8);
            return std::nullopt;
        }
        case TagFormat::flac: {
            auto parsed = flacBlocks(*data);
            if (!parsed) return std::nullopt;
            for (const auto& b : parsed->blocks) {
                if (b.type != 4) continue;
                auto comments = vorbisComments(b.body);
                if (!comments) return std::nullopt;
                for (const auto& c : comments->comments) {
                    if (fieldName(c) != "INITIALKEY") continue;
                    size_t eq = c.find('=');
                    return sanitizeUTF8(eq == std::string::npos ? std::string_view() : std::string_view(c).substr(eq + 1));
                }
                return std::nullopt;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace sorvane
