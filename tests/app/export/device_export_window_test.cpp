// The device export window exports its queue to the medium named in its field, through the export
// workflow, and shows the outcome; the artwork of exported tracks is square, upright and whole.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/app_harness.h"
#include "app/export/device_artwork.h"
#include "app/export/device_export_window.h"
#include "library/device_export/device_browse.h"
#include "library/device_export/device_export_naming.h"
#include "model/library/device_export_pending.h"
#include "model/library/device_export_run.h"
#include "platform/paths.h"

namespace sorvane {
namespace device_export_window_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

TEST(DeviceExportWindowView, ExportsTheQueueToTheChosenMedium) {
    application();
    TempDir home, stick;
    paths::setHomeForTesting(home.path());
    DeviceExportNaming::setTypeOverride(stick.path(), "vfat");
    const auto a = home.path() / "a.wav", b = home.path() / "b.wav";
    for (const auto& f : {a, b}) writeWav(f, toStereo(sine(330, 0.3, 44100), 44100));
    DeviceExportPending::shared().setTracks({a, b});

    DeviceExportWindow window;
    window.show();
    EXPECT_FALSE(window.exportButton()->isEnabled());  // no medium yet
    window.medium()->setText(QString::fromStdString(stick.path().string()));
    ASSERT_TRUE(window.exportButton()->isEnabled());
    window.exportButton()->click();
    QElapsedTimer timer;
    timer.start();
    while (DeviceExportRun::shared().running() && timer.elapsed() < 20000) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_FALSE(DeviceExportRun::shared().running());

    const auto contents = DeviceBrowse::read(stick.path());
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->tracks.size(), 2u);
    EXPECT_EQ(window.status()->text().toStdString(), DeviceExportRun::describe(*DeviceExportRun::shared().outcome()));
    EXPECT_TRUE(window.exportButton()->isEnabled());
    EXPECT_FALSE(window.cancelButton()->isEnabled());

    DeviceExportPending::shared().setTracks({});
    DeviceExportNaming::setTypeOverride({}, "");
    paths::setHomeForTesting({});
}

TEST(DeviceArtwork, TallPictureCentredBetweenBlackBars) {
    application();
    QImage tall(50, 200, QImage::Format_RGB32);
    tall.fill(QColor(250, 250, 250));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(tall.save(&buffer, "PNG"));
    for (int side : {80, 240}) {
        const auto jpeg = deviceArtworkJPEG(std::span(reinterpret_cast<const uint8_t*>(png.data()), size_t(png.size())), side);
        ASSERT_TRUE(jpeg);
        QImage out;
        ASSERT_TRUE(out.loadFromData(reinterpret_cast<const uchar*>(jpeg->data()), int(jpeg->size()), "JPG"));
        EXPECT_EQ(out.size(), QSize(side, side));
        EXPECT_LT(qGray(out.pixel(2, side / 2)), 30);         // a black bar at the side
        EXPECT_GT(qGray(out.pixel(side / 2, side / 2)), 220);  // the picture in the middle
    }
    const uint8_t junk[] = {1, 2, 3, 4};
    EXPECT_FALSE(deviceArtworkJPEG(junk, 80));
}

}  // namespace
}  // namespace device_export_window_test
}  // namespace sorvane
