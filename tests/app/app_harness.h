#pragma once
// The application's tests run under one QApplication (offscreen). The shell is built over the
// model's stand-ins (manual clock, executors run by hand, recording engine, temporary home);
// with the model's timers off the window's refresh tick does not run either: tests refresh by hand.
#include <QApplication>

#include <memory>

#include "app/shell/app_shell.h"
#include "app/shell/battery.h"
#include "app/shell/content_view.h"
#include "app/shell/main_window.h"
#include "model/model_harness.h"

namespace sorvane::test {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A prompter that keeps each question open until the test answers it.
class HeldPrompter : public Prompter {
public:
    void ask(const Prompt& p, std::function<void(PromptAnswer)> done) override {
        asked.push_back(p);
        pending = std::move(done);
    }
    void choose(const FilePanel&, std::function<void(std::vector<std::string>)> done) override { done({}); }
    void askText(const TextPrompt&, std::function<void(bool, std::string)> done) override { done(false, {}); }
    void answer(int button) {
        auto done = std::move(pending);
        pending = nullptr;
        if (done) done({button, false});
    }
    std::vector<Prompt> asked;
    std::function<void(PromptAnswer)> pending;
};

struct ShellHarness {
    explicit ShellHarness(Prompter* prompter = nullptr, bool performanceEffects = false)
        : prompter_(prompter), performanceEffects_(performanceEffects) {
        application();
        build();
    }
    // A new shell and model over the same home and settings, as at the next start.
    void restart() {
        shell.reset();
        build();
    }
    void build() {
        Prompter* prompter = prompter_;
        AppModel::Seams s;
        s.backend = &h.backend;
        s.nullBackend = &h.null;
        s.clock = &h.clock;
        s.loadPool = &h.loads;
        s.analysisPool = &h.analyses;
        s.startTimers = false;
        s.modeState = &h.modes;
        s.exportScreen = &h.exportScreen;
        s.makeEngine = [this](double rate, const EngineTuning&) {
            auto e = std::make_shared<RecordingEngine>(rate, performanceEffects_);
            h.engine = e.get();
            return e;
        };
        AppShell::Options o;
        o.seams = std::move(s);
        o.prompter = prompter ? prompter : &script;
        o.battery = &battery;
        o.environment = [](const char*) { return false; };
        shell = std::make_unique<AppShell>(std::move(o));
    }
    ~ShellHarness() { shell.reset(); }
    AppModel& model() { return shell->model(); }
    MainWindow& window() { return shell->window(); }
    // Shows the window (the model attaches to the delegate) and lets the views settle.
    void show() {
        shell->window().show();
        settle();
    }
    void settle() {
        h.drain();
        shell->window().refresh();
        QApplication::processEvents();
    }

    Prompter* prompter_;
    bool performanceEffects_;
    Harness h;
    ScriptedPrompter script;
    TempDir batteryRoot;
    BatteryMonitor battery{batteryRoot.path(), 0};
    std::unique_ptr<AppShell> shell;
};

}  // namespace sorvane::test
