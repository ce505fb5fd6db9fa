#include "app/export/device_artwork.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "library/device_export/device_exporter.h"

namespace sorvane {

std::optional<std::vector<uint8_t>> deviceArtworkJPEG(std::span<const uint8_t> image, int side) {
    if (image.empty() || side <= 0) return std::nullopt;
    QByteArray bytes(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAutoTransform(true);
    // A picture that claims a huge size is refused before it is decoded.
    reader.setAllocationLimit(256);
    const QImage picture = reader.read();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return std::nullopt;
    QImage square(side, side, QImage::Format_RGB32);
    square.fill(Qt::black);
    const QImage scaled = picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    {
        QPainter painter(&square);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    }
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    if (!square.save(&output, "JPG", 85)) return std::nullopt;
    return std::vector<uint8_t>(out.begin(), out.end());
}

void installDeviceArtworkEncoder() { DeviceExporter::setArtworkEncoder(deviceArtworkJPEG); }

}  // namespace sorvane
