#pragma once
// A regular file opened for reads at given offsets, for formats whose readers take a few small
// pieces of a large file instead of loading it whole. Devices, FIFOs and a final symbolic link
// are refused at open, so nothing outside input names can block or lead elsewhere.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/result.h"

namespace sorvane {

class PositionedFile {
public:
    static Result<PositionedFile, FileError> open(const std::filesystem::path& path);

    PositionedFile(PositionedFile&& other) noexcept;
    PositionedFile& operator=(PositionedFile&& other) noexcept;
    PositionedFile(const PositionedFile&) = delete;
    PositionedFile& operator=(const PositionedFile&) = delete;
    ~PositionedFile();  // closes; a failing close is of no interest to a reader

    uint64_t size() const { return size_; }
    // Exactly `count` bytes from `offset`, or none (a short read counts as failed).
    std::optional<std::vector<uint8_t>> read(uint64_t offset, size_t count);
    // Bytes the successful reads returned so far.
    uint64_t bytesRead() const { return bytesRead_; }

private:
    PositionedFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
    int fd_ = -1;
    uint64_t size_ = 0;
    uint64_t bytesRead_ = 0;
};

}  // namespace sorvane
