#pragma once
// Cutting pieces of a deck's track into the sampler: the piece itself (a new in-memory buffer
// whose location is "sorvane-capture:" and a UUID until it is saved), and the name and writing
// of its WAV file.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include "audio/deck/track_buffer.h"
#include "platform/audio_encoder.h"
#include "platform/result.h"

namespace sorvane {

// Why a capture filled no slot.
enum class CaptureError {
    notLoopOrSlicer,  // neither an active loop nor a slicer, or the request does not fit them
    noEmptySlots,     // no free slot or half-bank, or the target slot is out of range
    noTrack,          // the deck has no track, or no piece could be cut
    slotLoaded,       // a target slot holds a sample and overwriting was not allowed
};

namespace Capture {
inline constexpr const char* scheme = "sorvane-capture:";
// The longest file name the file systems take, in bytes.
inline constexpr size_t fileNameBytes = 255;

// The frames from `fromSeconds` to `toSeconds` (rounded, within the buffer) as a new buffer;
// none when either is not finite or the piece is shorter than 16 frames.
Ref<TrackBuffer> extract(const TrackBuffer& track, double fromSeconds, double toSeconds, const std::string& title);

// The name part of a capture file: path and wildcard characters made "-", control characters
// dropped, trimmed, "Capture" when empty, at most 120 characters, and cut at a character boundary
// so that the whole file name stays within the file system's 255 bytes.
std::string fileStem(const std::string& name);
// "<stem> yyyy-MM-dd HH.mm.ss-XXXX.wav" in the folder, XXXX from a new UUID, drawn again while
// a file of that name exists.
std::filesystem::path fileURL(const std::filesystem::path& folder, const std::string& name,
                              std::chrono::system_clock::time_point at);

struct SaveError {
    std::string path;
    std::string message;
};
// Creates the folder, names the file and writes the buffer as 32-bit float WAV.
Result<std::filesystem::path, SaveError> save(const TrackBuffer& track, const std::string& name,
                                              const std::filesystem::path& folder,
                                              std::chrono::system_clock::time_point at);
}  // namespace Capture

}  // namespace sorvane
