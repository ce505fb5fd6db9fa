#pragma once
// Small helpers shared by the FFmpeg-backed decoder and encoder.
#include <cstddef>
#include <string>

namespace sorvane::ffmpeg {

// FFmpeg's text for an error code, with the library's last logged error line of this thread
// appended when there is one ("Invalid data found when processing input (Header missing)").
std::string errorText(int code);

// No single FFmpeg allocation may exceed this: a header may declare a tag of gigabytes.
inline constexpr size_t kMaxAllocation = size_t(256) << 20;

// Prepares FFmpeg for this process, once; every FFmpeg user here calls it before its first use.
// Keeps FFmpeg's own log off standard error: a damaged file can log thousands of lines. Lines at
// error level or above are kept as the logging thread's last message (see errorText), which the
// typed errors carry; the rest is dropped. Caps every single FFmpeg allocation at kMaxAllocation
// (FFmpeg's own limit is INT_MAX): the cap holds for the whole process, so it is set here rather
// than by one user, whichever comes first.
void installLogBridge();

// Lowers the allocation cap further for the whole process (never raises it).
void limitAllocations(size_t bytes);

// Forget this thread's last logged line (called before an operation whose errors we report).
void clearLastMessage();
std::string lastMessage();

}  // namespace sorvane::ffmpeg
