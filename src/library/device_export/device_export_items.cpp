#include "library/device_export/device_export_items.h"

#include "library/device_export/device_drop.h"
#include "platform/audio_decoder.h"
#include "platform/tag_reader.h"

namespace sorvane {

DeviceExporter::Item DeviceExportItems::fromFile(const std::filesystem::path& file) {
    double duration = 0;
    if (auto reader = AudioFileReader::open(file, 0, 0)) duration = (*reader)->info().durationSeconds;
    DeviceExporter::Item item(DeviceDrop::sourceKey(file), file, file.stem().string(), duration);
    const auto meta = readMetadata(file);
    auto text = [&](const char* key) -> std::string {
        for (const auto& m : meta.common)
            if (m.key == key && m.text && !m.text->empty()) return *m.text;
        return {};
    };
    if (auto title = text("title"); !title.empty()) item.title = title;
    item.artist = text("artist");
    item.album = text("albumName");
    item.genre = text("type");
    for (const auto& m : meta.common)
        if (m.key == "artwork" && m.data && !m.data->empty()) {
            item.artwork = *m.data;
            break;
        }
    return item;
}

DeviceExporter::Node DeviceExportItems::playlist(const std::string& sourceID, const std::string& name,
                                                 const std::vector<DeviceExporter::Item>& items) {
    DeviceExporter::Node node{sourceID, name, false, {}, {}};
    for (const auto& i : items) node.trackKeys.push_back(i.sourceKey);
    return node;
}

}  // namespace sorvane
