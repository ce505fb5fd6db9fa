// What a new user meets in the real window: the notice line (problems and news told apart, never
// moving the screen), the global bar without a sound card, quitting with another window open,
// and a second start on the same data folder.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <filesystem>

#include "app/app_harness.h"
#include "app/shell/app_delegate.h"
#include "app/shell/app_menus.h"
#include "app/deck_views/deck_layouts.h"
#include "app/shell/content_view.h"
#include "app/shell/global_bar.h"
#include "app/shell/single_instance.h"
#include "library/store/library_store_file.h"
#include "model/app/ui_text.h"
#include "model/library/device_export_pending.h"
#include "platform/instance_lock.h"

namespace sorvane {
namespace first_use_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

// The frames of what lies under the notice line, in the window.
std::vector<QRect> below(ShellHarness& s) {
    ContentView& c = *s.window().content();
    std::vector<QRect> out;
    for (QWidget* w : {static_cast<QWidget*>(c.tools()), static_cast<QWidget*>(c.deckArea())})
        out.push_back(QRect(w->mapTo(&s.window(), QPoint(0, 0)), w->size()));
    return out;
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(NoticeLine, ProblemsAndNewsLookApartAndNeitherMovesTheScreen) {
    ShellHarness s;
    s.show();
    s.window().resize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight);
    s.model().setNotice(std::nullopt);
    s.settle();
    NoticeStrip& strip = *s.window().content()->notice();
    GlobalBar& bar = *s.window().content()->globalBar();
    ASSERT_TRUE(strip.isHidden());
    const std::vector<QRect> before = below(s);
    const int barHeight = bar.height();

    struct Case {
        QString text;
        AppModel::NoticeTone tone;
    } cases[] = {{ui("library.import.done", {int64_t(5)}), AppModel::NoticeTone::info},
                 {ui("library.folderMissing", {std::string("/home/dj/Music")}) + " " + ui("notice.audio.none"),
                  AppModel::NoticeTone::warning},
                 {ui("load.failed.missing", {std::string("Night Ferry"), std::string("/media/usb/Night Ferry.wav")}),
                  AppModel::NoticeTone::warning}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        s.model().setNotice(c.text, c.tone);
        s.settle();
        ASSERT_FALSE(strip.isHidden());
        EXPECT_EQ(strip.toolTip(), c.text);
        EXPECT_EQ(strip.warning(), c.tone == AppModel::NoticeTone::warning);
        // Under the bar, as wide as the screen's content, at most two lines; nothing below moves.
        const QRect frame(strip.mapTo(&s.window(), QPoint(0, 0)), strip.size());
        const QRect barFrame(bar.mapTo(&s.window(), QPoint(0, 0)), bar.size());
        EXPECT_GE(frame.top(), barFrame.bottom());
        EXPECT_GE(frame.width(), barFrame.width() * 8 / 10);
        EXPECT_LE(frame.height(), strip.tallest());
        EXPECT_EQ(bar.height(), barHeight);
        EXPECT_EQ(below(s), before);
    }
    s.model().setNotice(std::nullopt);
    s.settle();
    EXPECT_TRUE(strip.isHidden());
    EXPECT_EQ(below(s), before);
}

TEST(GlobalBarNoOutput, SaysSoInWordsAtEveryWidthAndIsWhereADeviceIsChosen) {
    ShellHarness s;  // no sound card
    s.show();
    GlobalBar& bar = *s.window().content()->globalBar();
    StatusChip& audio = *bar.chips()->chip(1);
    ASSERT_FALSE(s.model().audioRunning());
    ASSERT_TRUE(s.model().notice());
    EXPECT_TRUE(s.model().notice()->endsWith(ui("notice.audio.none"))) << s.model().notice()->toStdString();
    for (int width : {MainWindow::kMinimumWidth, 1600, 2560}) {
        SCOPED_TRACE(width);
        s.window().resize(width, MainWindow::kMinimumHeight);
        s.settle();
        EXPECT_TRUE(audio.wordsShown());
        EXPECT_EQ(audio.text().toStdString(), L("status.audio.none"));
        // The words are whole: the chip has the room they need, inside the bar.
        EXPECT_GE(audio.width(), audio.widthFor(false));
        const QRect chip(audio.mapTo(&bar, QPoint(0, 0)), audio.size());
        EXPECT_TRUE(bar.rect().contains(chip));
    }
    // The chips at their narrowest: the others keep only their symbols, the audio chip its words.
    bar.chips()->resize(bar.chips()->minimumSizeHint());
    EXPECT_TRUE(bar.chips()->compact());
    EXPECT_FALSE(bar.chips()->chip(0)->wordsShown());
    EXPECT_TRUE(audio.wordsShown());

    // A click on the chip opens the device menu: nothing to choose yet.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), audio.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), audio.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&audio, &press);
    QApplication::sendEvent(&audio, &release);
    QMenu& menu = *bar.outputMenu();
    EXPECT_TRUE(menu.isVisible());
    std::vector<QAction*> items;
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) items.push_back(a);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->text().toStdString(), L("status.audio.noDevices"));
    EXPECT_FALSE(items[0]->isEnabled());
    menu.hide();

    // A card plugged in: the watchdog starts it, and the menu lists it, chosen.
    AudioDeviceDescription card;
    card.key = card.name = "USB Card";
    card.outputChannels = 2;
    card.nominalRate = 48000;
    card.rateRanges = {{48000, 48000}};
    card.periodRange = std::make_pair(64, 2048);
    s.h.backend.addDevice(card);
    s.model().watchdog();  // its device look runs on the probe thread
    ASSERT_TRUE(waitFor([&] { return s.model().audioRunning(); }, 10000));
    s.settle();
    EXPECT_TRUE(audio.live());
    fillOutputMenu(menu, s.model());
    items.clear();
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) items.push_back(a);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->text().toStdString(), "USB Card");
    EXPECT_TRUE(items[0]->isChecked());
}

// File ▸ Quit, or closing the main window, with the automix window open: the whole quit order
// runs (the pending library save reaches the disk) and the event loop ends.
TEST(QuitWithAnotherWindow, RunsTheWholeQuitOrderAndEndsTheLoop) {
    for (bool byMenu : {true, false}) {
        SCOPED_TRACE(byMenu ? "File ▸ Quit" : "closing the main window");
        ShellHarness s;
        s.show();
        WindowRequests::open(WindowRequests::automix);
        QWidget* automix = s.shell->extraWindow(WindowRequests::automix);
        ASSERT_TRUE(automix && automix->isVisible());
        LibraryStore store = s.model().library().store();
        store.tagList.push_back("warm-up");
        s.model().library().setStore(store);
        ASSERT_TRUE(s.model().library().savePending());
        const fs::path file = s.model().library().folder() / LibraryStoreFile::fileName;
        ASSERT_FALSE(fs::exists(file));

        QTimer::singleShot(0, [&s, byMenu] {
            if (byMenu) s.window().menus()->action("menu.quit")->trigger();
            else s.window().close();
        });
        QTimer::singleShot(10000, [] { QApplication::exit(1); });  // a safety net only
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_TRUE(s.shell->delegate().terminated());
        EXPECT_TRUE(fs::exists(file));
        EXPECT_FALSE(automix->isVisible());
        EXPECT_FALSE(s.window().isVisible());
    }
}

// The data folder's claim: a second claim while the first holds is refused; a lock file left
// behind by a process that ended holds nothing.
TEST(SecondStart, TheDataFolderIsHeldForTheLifeOfTheFirst) {
    application();
    TempDir root;
    const fs::path folder = root.path() / "Sorvane";
    {
        auto first = SingleInstance::claim(folder);
        ASSERT_TRUE(first.instance);
        int raised = 0;
        first.instance->raise = [&raised] { ++raised; };
        auto second = SingleInstance::claim(folder);
        EXPECT_FALSE(second.instance);
        EXPECT_EQ(second.refusal, ui("app.alreadyRunning.raised", {folder.string()}));
        EXPECT_TRUE(waitFor([&] { return raised == 1; }, 5000));
    }
    ASSERT_TRUE(fs::exists(folder / InstanceLock::lockName));  // left behind, held by nobody
    auto again = SingleInstance::claim(folder);
    EXPECT_TRUE(again.instance);
}

// The user's road: the real program started on a data folder that a running Sorvane holds ends
// with the message, and the running one is asked to come to the front.
TEST(SecondStart, TheProgramIsRefusedWithAClearMessageAndRaisesTheRunningOne) {
    application();
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/sorvane");
    ASSERT_TRUE(fs::exists(program.toStdString())) << "build the sorvane program first";
    TempDir home;
    const fs::path data = home.path() / ".local" / "share";
    const fs::path folder = data / "Sorvane";
    auto running = SingleInstance::claim(folder);
    ASSERT_TRUE(running.instance);
    int raised = 0;
    running.instance->raise = [&raised] { ++raised; };

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.path().string()));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data.string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home.path() / ".config").string()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(said.contains(ui("app.alreadyRunning.raised", {folder.string()}))) << said.toStdString();
    EXPECT_TRUE(waitFor([&] { return raised == 1; }, 5000));
    // The second start wrote nothing into the data folder: no library of its own.
    EXPECT_FALSE(fs::exists(folder / "Library"));
}

}  // namespace
}  // namespace first_use_test
}  // namespace sorvane
