#pragma once
// The artwork of exported tracks, made with Qt's image reader: the picture turned upright by its
// EXIF orientation, scaled whole into a black square of the asked side, written as JPEG at quality
// 85. Installed into the export workflow when the application starts; any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sorvane {

std::optional<std::vector<uint8_t>> deviceArtworkJPEG(std::span<const uint8_t> image, int side);
void installDeviceArtworkEncoder();

}  // namespace sorvane
