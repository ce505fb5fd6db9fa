#include "platform/ffmpeg_support.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace sorvane::ffmpeg {

namespace {

thread_local std::string tLastMessage;

void logCallback(void* avcl, int level, const char* fmt, va_list vl) {
    if (level > AV_LOG_ERROR) return;
    char line[1024];
    va_list copy;
    va_copy(copy, vl);
    std::vsnprintf(line, sizeof line, fmt, copy);
    va_end(copy);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return;
    // The component's name ("mp3float", "flac") without the object address FFmpeg would print.
    if (avcl) {
        const AVClass* cls = *static_cast<const AVClass* const*>(avcl);
        if (cls && cls->item_name) {
            const char* name = cls->item_name(avcl);
            if (name && *name) text = std::string(name) + ": " + text;
        }
    }
    tLastMessage = text;
}

}  // namespace

void installLogBridge() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_callback(logCallback);
        limitAllocations(kMaxAllocation);
    });
}

void limitAllocations(size_t bytes) {
    static std::mutex lock;
    static size_t current = SIZE_MAX;
    std::lock_guard<std::mutex> g(lock);
    if (bytes >= current) return;
    current = bytes;
    av_max_alloc(bytes);
}

void clearLastMessage() { tLastMessage.clear(); }

std::string lastMessage() { return tLastMessage; }

std::string errorText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, buf, sizeof buf) < 0) {
        std::string generic = "error " + std::to_string(code);
        if (!tLastMessage.empty()) generic += " (" + tLastMessage + ")";
        return generic;
    }
    std::string text(buf);
    if (!tLastMessage.empty() && tLastMessage != text) text += " (" + tLastMessage + ")";
    return text;
}

}  // namespace sorvane::ffmpeg
