#include "platform/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <syslog.h>

namespace sorvane::log {

namespace {
std::mutex gMutex;
Sink gSink = nullptr;
void* gContext = nullptr;

const char* levelName(Level l) {
    switch (l) {
        case Level::debug: return "debug";
        case Level::info: return "info";
        case Level::notice: return "notice";
        case Level::error: return "error";
        case Level::fault: return "fault";
    }
    return "info";
}

int syslogPriority(Level l) {
    switch (l) {
        case Level::debug: return LOG_DEBUG;
        case Level::info: return LOG_INFO;
        case Level::notice: return LOG_NOTICE;
        case Level::error: return LOG_ERR;
        case Level::fault: return LOG_CRIT;
    }
    return LOG_INFO;
}

bool useSyslog() {
    const char* v = std::getenv("SORVANE_LOG");
    return v && std::strcmp(v, "syslog") == 0;
}
}  // namespace

void write(Level level, std::string_view category, std::string_view message) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gSink) {
        gSink(level, category, message, gContext);
        return;
    }
    if (useSyslog()) {
        static std::once_flag opened;
        std::call_once(opened, [] { openlog("sorvane", LOG_PID, LOG_USER); });
        syslog(syslogPriority(level), "[%.*s] %.*s", int(category.size()), category.data(), int(message.size()),
               message.data());
        return;
    }
    std::fprintf(stderr, "sorvane %s [%.*s] %.*s\n", levelName(level), int(category.size()), category.data(),
                 int(message.size()), message.data());
}

void setSinkForTesting(Sink sink, void* context) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSink = sink;
    gContext = context;
}

}  // namespace sorvane::log
