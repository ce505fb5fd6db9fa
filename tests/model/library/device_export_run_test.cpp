// The device export window's run: the queued files exported to a medium in the background, the
// outcome published on the main thread, the left-out tracks written to the export log, and a
// second start refused while one runs.
#include <gtest/gtest.h>

#include <fstream>

#include "library/device_export/device_browse.h"
#include "library/device_export/device_export_naming.h"
#include "model/library/device_export_run.h"
#include "model/model_harness.h"
#include "platform/paths.h"

namespace sorvane {
namespace device_export_run_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

TEST(DeviceExportRun, ExportsTheQueueAndLogsWhatWasLeftOut) {
    TempDir home, stick;
    paths::setHomeForTesting(home.path());
    DeviceExportNaming::setTypeOverride(stick.path(), "vfat");
    const auto a = home.path() / "a.wav", b = home.path() / "b.wav";
    for (const auto& f : {a, b}) writeWav(f, toStereo(sine(330, 0.3, 44100), 44100));

    QueueExecutor executor;
    DeviceExportRun run(&executor);
    int finished = 0;
    QObject::connect(&run, &DeviceExportRun::finished, [&] { ++finished; });
    ASSERT_TRUE(run.start(stick.path(), {a, home.path() / "gone.wav", b}, 1781000000));
    EXPECT_TRUE(run.running());
    EXPECT_FALSE(run.start(stick.path(), {a}, 1781000000));
    while (executor.runOne()) {}
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(run.running());
    ASSERT_TRUE(run.outcome() && run.outcome()->result);
    EXPECT_EQ(run.outcome()->result->copied, 2);
    ASSERT_EQ(run.outcome()->result->failures.size(), 1u);
    const auto contents = DeviceBrowse::read(stick.path());
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->tracks.size(), 2u);
    ASSERT_TRUE(run.outcome()->log);
    EXPECT_EQ(run.outcome()->log->parent_path(), paths::documents());
    EXPECT_NE(DeviceExportRun::describe(*run.outcome()).find("1"), std::string::npos);

    // A medium another application wrote is refused, and the refusal is what the window shows.
    TempDir foreign;
    fs::create_directories(foreign.path() / "HALVORN/USBANLZ/P000");
    std::ofstream(foreign.path() / "HALVORN/USBANLZ/P000/x") << "x";
    ASSERT_TRUE(run.start(foreign.path(), {a}, 1781000000));
    while (executor.runOne()) {}
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(run.outcome() && run.outcome()->error);
    EXPECT_EQ(run.outcome()->error->kind, DeviceExporter::ExportError::Kind::foreignLibrary);
    EXPECT_EQ(DeviceExportRun::describe(*run.outcome()), L("deviceExport.error.foreign"));
    DeviceExportNaming::setTypeOverride({}, "");
    paths::setHomeForTesting({});
}

}  // namespace
}  // namespace device_export_run_test
}  // namespace sorvane
