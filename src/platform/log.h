#pragma once
// Diagnostics by category ("library", "cloud", "audio", ...) to standard error, or to syslog when
// SORVANE_LOG=syslog. Messages are plain text formatted by the caller; never pass a secret.
#include <string>
#include <string_view>

namespace sorvane::log {

enum class Level { debug, info, notice, error, fault };

void write(Level level, std::string_view category, std::string_view message);
inline void info(std::string_view category, std::string_view message) { write(Level::info, category, message); }
inline void notice(std::string_view category, std::string_view message) { write(Level::notice, category, message); }
inline void error(std::string_view category, std::string_view message) { write(Level::error, category, message); }

// Tests capture what is logged.
using Sink = void (*)(Level, std::string_view category, std::string_view message, void* context);
void setSinkForTesting(Sink sink, void* context);

}  // namespace sorvane::log
