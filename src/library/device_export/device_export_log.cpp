#include "library/device_export/device_export_log.h"

#include <fcntl.h>
#include <unistd.h>

namespace sorvane {

namespace fs = std::filesystem;

std::string DeviceExportLog::label(DeviceExporter::Reason reason) {
    using R = DeviceExporter::Reason;
    switch (reason) {
    case R::missing: return "[1] ";
    case R::copyFailed: return "[3] ";
    case R::notEnoughSpace: return "[5] ";
    default: return "[?] ";
    }
}

std::optional<std::string> DeviceExportLog::text(const std::vector<DeviceExporter::Failure>& failures,
                                                 const Words& words,
                                                 const std::function<std::string(const std::string&)>& title) {
    if (failures.empty()) return std::nullopt;
    std::string t = words.header + "\r\n" + words.reasonsHeader + "\r\n";
    for (size_t i = 0; i < words.reasons.size() && i < 5; ++i)
        t += "[" + std::to_string(i + 1) + "] - " + words.reasons[i] + "\r\n";
    t += "\r\n    " + words.title + "\t" + words.location + "\r\n";
    for (const auto& f : failures) t += label(f.reason) + (title ? title(f.path) : std::string()) + "\t" + f.path + "\n";
    return t;
}

std::string DeviceExportLog::fileName(const std::string& app, double unixSeconds) {
    return "Export Log " + app + " " + DeviceExporter::dayString(unixSeconds) + ".txt";
}

std::optional<fs::path> DeviceExportLog::write(const std::optional<std::string>& text, const fs::path& folder,
                                               const std::string& app, double unixSeconds) {
    if (!text) return std::nullopt;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string name = fileName(app, unixSeconds);
    const std::string stem = name.substr(0, name.size() - 4);
    auto putAll = [](int fd, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    };
    for (int i = 0; i < 100; ++i) {
        const fs::path file = folder / (i == 0 ? name : stem + "-" + std::to_string(i) + ".txt");
        if (fs::exists(fs::symlink_status(file, ec))) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) continue;
            const bool ok = putAll(fd, "\n" + *text);
            ::close(fd);
            if (ok) return file;
        } else {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0) continue;
            const bool ok = putAll(fd, *text);
            ::close(fd);
            if (ok) return file;
        }
    }
    return std::nullopt;
}

}  // namespace sorvane
