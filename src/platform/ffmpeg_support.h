#pragma once
// Small helpers shared by the FFmpeg-backed decoder and encoder.
#include <cstddef>
#include <string>

namespace sorvane::ffmpeg {

// FFmpeg's text for an error code, with the library's last logged error line of this thread
// appended when there is one ("Invalid data found when processing input (Header missing)").
std::string errorText(int code);

// Keeps FFmpeg's own log off standard error: a damaged file can log thousands of lines. Lines at
// error level or above are kept as the logging thread's last message (see errorText), which the
// typed errors carry; the rest is dropped. Installed once per process; every FFmpeg user here
// calls it before its first use.
void installLogBridge();

// Caps every single FFmpeg allocation at `bytes` for the whole process (FFmpeg's own limit is
// INT_MAX): a file that declares a huge tag or table then fails to allocate instead of taking
// gigabytes. Only ever lowered, so the tightest cap any user asks for holds.
void limitAllocations(size_t bytes);

// Forget this thread's last logged line (called before an operation whose errors we report).
void clearLastMessage();
std::string lastMessage();

}  // namespace sorvane::ffmpeg
