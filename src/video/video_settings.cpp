#include "video/video_settings.h"

#include "platform/atomic_file.h"

namespace sorvane {

std::optional<VideoSettings> VideoSettings::load(const std::filesystem::path& file) {
    const auto bytes = readFile(file);
    if (!bytes) return std::nullopt;
    auto j = nlohmann::ordered_json::parse(*bytes, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    VideoSettings s;
    if (const auto it = j.find("touchFx"); it != j.end()) {
        s.touchFx = TouchFxSettings::fromJson(*it);
        j.erase(it);
    }
    s.other = std::move(j);
    return s;
}

bool VideoSettings::save(const std::filesystem::path& file) const {
    nlohmann::ordered_json j = other.is_object() ? other : nlohmann::ordered_json::object();
    if (touchFx) j["touchFx"] = touchFx->toJson();
    if (!ensureDirectory(file.parent_path())) return false;
    return bool(writeFileAtomically(file, j.dump(2)));
}

}  // namespace sorvane
