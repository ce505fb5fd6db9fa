#pragma once
// Shared by the fuzz targets: a scratch file and folder of this process for parsers that read
// from disk. Fuzzing runs one input at a time, so one of each is enough.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace sorvane::fuzz {

inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string base = (std::filesystem::temp_directory_path() / "sorvane-fuzz-XXXXXX").string();
        if (::mkdtemp(base.data()) == nullptr) std::abort();
        return std::filesystem::path(base);
    }();
    return folder;
}

// A fresh folder of its own for one input, removed with everything in it when it goes: what one
// input leaves behind (a file renamed aside) never fills the disk or changes a later run.
class InputFolder {
public:
    InputFolder() {
        std::string base = (scratchFolder() / "input-XXXXXX").string();
        if (::mkdtemp(base.data()) == nullptr) std::abort();
        path_ = base;
    }
    ~InputFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    InputFolder(const InputFolder&) = delete;
    InputFolder& operator=(const InputFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const uint8_t* data, size_t size) const {
        const auto file = path_ / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out) std::abort();
        return file;
    }

private:
    std::filesystem::path path_;
};

// Writes the input to a file of the given name in the scratch folder.
inline std::filesystem::path scratchFile(const std::string& name, const uint8_t* data, size_t size) {
    const auto path = scratchFolder() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out) std::abort();
    return path;
}

inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Stops the run with a finding when an invariant fails (libFuzzer saves the input).
inline void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace sorvane::fuzz
