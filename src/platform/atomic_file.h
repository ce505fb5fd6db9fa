#pragma once
// Whole-file writes that never leave a half-written file: write a temp file in the same folder,
// fsync it, rename it over the target, fsync the folder. The old file's mode bits carry over.
// No temp file is left behind on failure.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace sorvane {

struct FileError {
    // noSpace covers a full disk, an exhausted quota and the file size limit.
    enum class Kind { notFound, permission, noSpace, notRegular, io };
    Kind kind = Kind::io;
    std::string path;
    std::string message;  // strerror text or a short reason
};

Status<FileError> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
Status<FileError> writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// The same with the bytes made piece by piece, so a large file never stands whole in memory:
// `produce` hands each piece to `write` and answers false to give up (nothing is left then, and
// the old file stays).
using AtomicPieceWrite = std::function<bool(std::string_view)>;
using AtomicPieces = std::function<bool(const AtomicPieceWrite& write)>;
Status<FileError> writeFileAtomically(const std::filesystem::path& path, const AtomicPieces& produce);

// A hidden temp file's path beside `target` (same folder, so a rename stays on one file system):
// "." + the target's name, cut to at most 96 bytes at a character boundary so that a name near the
// file system's limit still fits, + `suffix`.
std::filesystem::path tempSiblingPath(const std::filesystem::path& target, std::string_view suffix);

// Makes a rename inside `folder` durable. File systems that refuse fsync on a folder are ignored:
// the data is in place already. An empty path means the current folder.
void syncDirectory(const std::filesystem::path& folder);

// Reads a whole regular file (no devices or FIFOs); notRegular for anything else.
Result<std::string, FileError> readFile(const std::filesystem::path& path);

// Creates the folder and its parents.
Status<FileError> ensureDirectory(const std::filesystem::path& path);

}  // namespace sorvane
