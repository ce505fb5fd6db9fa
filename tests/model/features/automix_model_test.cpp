// The automix as the application runs it: the list and settings kept across a restart, a run of
// eight generated tracks through the real engine on the null device, heard on the rendered master,
// and the runs that must not go silent or play the wrong track (a failed load, a list edited
// while the automix plays).
#include <gtest/gtest.h>

#include <cmath>

#include "model/app/ui_text.h"
#include "model/model_harness.h"

namespace sorvane {
namespace automix_model_test {
namespace {

using namespace sorvane::test;

constexpr double kRate = 44100;
constexpr int kTickFrames = 1470;  // a thirtieth of a second

double toneHz(int track) { return 330.0 + 110.0 * track; }

// A track that is one steady tone: which track is on the master shows by its frequency.
std::filesystem::path addTone(Harness& h, const std::string& name, double hz, double seconds) {
    const auto path = h.musicFolder() / name;
    writeWav(path, toStereo(sine(hz, seconds, kRate, 0.4), kRate));
    return path;
}

// The amplitude of one frequency in a stretch of the master (Goertzel).
double level(const std::vector<float>& signal, size_t from, size_t frames, double hz) {
    if (from + frames > signal.size()) return 0;
    const double w = 2 * M_PI * hz / kRate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double s0 = signal[from + i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / double(frames);
}

double rms(const std::vector<float>& signal, size_t from, size_t frames) {
    double sum = 0;
    for (size_t i = from; i < from + frames && i < signal.size(); ++i) sum += double(signal[i]) * signal[i];
    return std::sqrt(sum / double(frames));
}

struct AutomixRun {
    Harness h;
    std::vector<float> master;  // left channel of every rendered period
    AppModel* m = nullptr;

    void begin() {
        m = &h.start();
        h.null.setSink([this](const float* const* channels, int count, int frames) {
            if (count > 0) master.insert(master.end(), channels[0], channels[0] + frames);
        });
        h.drain();
    }
    // One refresh tick: a thirtieth of a second rendered, background work done, the model ticked.
    void tick() {
        h.null.pump(kTickFrames);
        h.clock.advance(1.0 / 30);
        h.drain();
        m->refresh();
    }
};

TEST(AutomixModel, EightTracksPlayEveryTransitionAsPlannedOnTheMaster) {
    AutomixRun run;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 8; ++i) files.push_back(addTone(run.h, "tone" + std::to_string(i) + ".wav", toneHz(i), 16));
    run.begin();
    Vovi7Model& v = run.m->vovi7();
    AutomixSettings s = v.automixSettings();
    s.repeatPlayback = false;
    s.randomPlayback = false;
    s.mixSeconds = 6;
    s.crossfadeRate = 1;
    s.crossfadeTiming = AutomixCrossfadeTiming::manualStartOff;
    s.removePlayedTrack = false;
    v.setAutomixSettings(s);
    v.setAutomixList(files);
    v.startAutomix();
    ASSERT_TRUE(v.automixRunning());
    // Steady tones have no phrases to plan by: every mix starts the mix length before the end.
    v.automix->structure = nullptr;

    struct Transition {
        size_t frame;  // master frame at which the incoming track was started
        double onAirPosition, plannedStart;
        int incoming;
    };
    std::vector<Transition> transitions;
    std::optional<size_t> firstSound;
    Automix::State before = v.automix->state();
    for (int t = 0; t < 30 * 150 && v.automixRunning(); ++t) {
        run.tick();
        const Automix& a = *v.automix;
        if (!firstSound && a.state() == Automix::State::playing && transitions.empty()) firstSound = run.master.size();
        if (a.state() == Automix::State::mixing && before != Automix::State::mixing) {
            const int out = a.onAir();
            transitions.push_back({run.master.size(), run.m->engine().snapshot(out).position, *a.plannedStart(),
                                   *a.nextIndex()});
        }
        before = a.state();
    }
    ASSERT_FALSE(v.automixRunning()) << "the run ends after the last track";
    ASSERT_EQ(transitions.size(), 7u);
    ASSERT_TRUE(firstSound);
    // The first track alone, at full level, is the measure of what the master plays.
    const double full = level(run.master, *firstSound + size_t(2 * kRate), size_t(kRate / 2), toneHz(0));
    ASSERT_GT(full, 0.005);
    for (size_t k = 0; k < transitions.size(); ++k) {
        const Transition& tr = transitions[k];
        SCOPED_TRACE("transition " + std::to_string(k));
        EXPECT_EQ(tr.incoming, int(k) + 1);  // none skipped, in list order
        EXPECT_DOUBLE_EQ(tr.plannedStart, 10);  // 6 s before the 16 s end
        EXPECT_NEAR(tr.onAirPosition, tr.plannedStart, 0.05);
        const double hz = toneHz(int(k) + 1);
        const size_t half = size_t(kRate / 2);
        const size_t quarter = size_t(kRate / 4);
        // Silent until its planned frame, audible from it on: the play command of that tick is
        // applied in the next period and quantized to the beat, then the crossfader opens it.
        EXPECT_LT(level(run.master, tr.frame - half, half, hz), full * 0.001);
        EXPECT_GT(level(run.master, tr.frame + half, quarter, hz), full * 0.002);
        EXPECT_GT(level(run.master, tr.frame + size_t(2 * kRate), half, hz), full * 0.01);
        // The outgoing track is still heard while the incoming one comes in.
        EXPECT_GT(level(run.master, tr.frame + size_t(kRate), half, toneHz(int(k))), full * 0.5);
        if (k > 0) {
            EXPECT_NEAR(double(tr.frame - transitions[k - 1].frame) / kRate, 10, 0.5);
        }
    }
    // Never silent: from the first track's start to the last track's end, every 50 ms has sound.
    const size_t end = transitions.back().frame + size_t(15.0 * kRate);
    const size_t block = size_t(kRate / 20);
    for (size_t at = *firstSound + 2 * kTickFrames; at + block <= end; at += block)
        ASSERT_GT(rms(run.master, at, block), full * 0.2) << "silent at " << double(at) / kRate << " s";
    // Once the outgoing track has ended (6 s after the mix began), the last track plays alone.
    const size_t last = transitions.back().frame + size_t(7 * kRate);
    EXPECT_GT(level(run.master, last, size_t(kRate / 2), toneHz(7)), full * 0.5);
    EXPECT_LT(level(run.master, last, size_t(kRate / 2), toneHz(6)), full * 0.01);
}

TEST(AutomixModel, AFailedLoadIsSkippedWithANoticeAndTheAirStaysOn) {
    AutomixRun run;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 3; ++i) files.push_back(addTone(run.h, "t" + std::to_string(i) + ".wav", toneHz(i), 12));
    run.h.failing.insert(files[1]);
    run.begin();
    Vovi7Model& v = run.m->vovi7();
    AutomixSettings s = v.automixSettings();
    s.repeatPlayback = false;
    s.mixSeconds = 4;
    s.crossfadeTiming = AutomixCrossfadeTiming::manualStartOff;
    v.setAutomixSettings(s);
    v.setAutomixList(files);
    v.startAutomix();
    bool noticed = false;
    int transitions = 0;
    for (int t = 0; t < 30 * 40 && v.automixRunning(); ++t) {
        run.tick();
        if (run.m->notice() && *run.m->notice() == ui("automix.loadFailed", {std::string("t1")})) noticed = true;
        transitions = v.automix->transitionsDone();
    }
    EXPECT_TRUE(noticed);
    EXPECT_EQ(transitions, 1);
    EXPECT_EQ(v.automix->skippedLoads(), 1);
    // The third track followed the first at its planned point: the air never went quiet.
    ASSERT_TRUE(run.m->decks()[1].track);
    EXPECT_EQ(run.m->decks()[1].track->url, files[2]);
}

TEST(AutomixModel, AListEditedDuringTheRunNeverChangesWhatItLoads) {
    AutomixRun run;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 3; ++i) files.push_back(addTone(run.h, "e" + std::to_string(i) + ".wav", toneHz(i), 12));
    run.begin();
    Vovi7Model& v = run.m->vovi7();
    v.setAutomixList(files);
    v.startAutomix();
    for (int t = 0; t < 5; ++t) run.tick();
    // The user reorders and deletes entries while the first track plays.
    v.setAutomixList({files[2]});
    for (int t = 0; t < 10; ++t) run.tick();
    ASSERT_TRUE(run.m->decks()[1].track);
    EXPECT_EQ(run.m->decks()[1].track->url, files[1]);  // the second of the list it started with
    EXPECT_EQ(v.automixQueue(), files);
}

TEST(AutomixModel, ListAndSettingsSurviveARestartAndTheListOperations) {
    Harness h;
    const auto a = addTone(h, "a.wav", 440, 2), b = addTone(h, "b.wav", 550, 2);
    AppModel& m = h.start();
    Vovi7Model& v = m.vovi7();
    // Nothing stored: repeat on, random off, 30 s and the outside software's (absent) values.
    EXPECT_EQ(v.automixSettings(), AutomixSettings());
    v.addToAutomix({a, b, a});
    v.addToAutomix({b});
    EXPECT_EQ(v.automixList(), (std::vector<std::filesystem::path>{a, b}));
    AutomixSettings s;
    s.mixSeconds = 42;
    s.crossfadeRate = 1.5;
    s.removePlayedTrack = true;
    s.crossfadeTiming = AutomixCrossfadeTiming::manualStartOff;
    s.doubleClickLoad = true;
    v.setAutomixSettings(s);
    h.restart();
    EXPECT_EQ(h.model->vovi7().automixList(), (std::vector<std::filesystem::path>{a, b}));
    EXPECT_EQ(h.model->vovi7().automixSettings(), s);  // rate and removal too

    // Stored values out of range come back within it.
    struct Case {
        DefaultsValue mix, timing;
        double seconds;
        AutomixCrossfadeTiming t;
    };
    const Case cases[] = {{2.0, int64_t(2), 4, AutomixCrossfadeTiming::onLoad},
                          {500.0, int64_t(7), 120, AutomixCrossfadeTiming::onLoad},
                          {"x", int64_t(3), 30, AutomixCrossfadeTiming::onStart},
                          {int64_t(10), "x", 10, AutomixCrossfadeTiming::onLoad}};
    for (const Case& c : cases) {
        h.defaults().set("automixSettings", DefaultsDictionary{{"mix", c.mix}, {"timing", c.timing}});
        const AutomixSettings read = h.model->vovi7().loadAutomixSettings();
        EXPECT_DOUBLE_EQ(read.mixSeconds, c.seconds);
        EXPECT_EQ(read.crossfadeTiming, c.t);
    }

    // Clearing asks; "save" saves a playlist first, cancel keeps the list.
    Vovi7Model& w = h.model->vovi7();
    h.prompter.answerButton(2);
    w.clearAutomix();
    EXPECT_EQ(w.automixList().size(), 2u);
    h.prompter.answerButton(0);
    w.clearAutomix();
    EXPECT_TRUE(w.automixList().empty());
    bool saved = false;
    for (const auto& node : h.model->library().store().playlists)
        if (node.name == L("automix.saveName") && node.trackIDs.size() == 2) saved = true;
    EXPECT_TRUE(saved);

    // Nothing playable: a notice, no engine.
    w.setAutomixList({h.musicFolder() / "missing.wav"});
    w.startAutomix();
    EXPECT_FALSE(w.automix);
    ASSERT_TRUE(h.model->notice());
    EXPECT_EQ(h.model->notice()->toStdString(), L("automix.empty"));
    // A double click starts only with its setting on; a row whose file is missing starts from the top.
    w.setAutomixList({h.musicFolder() / "missing.wav", a, b});
    w.automixRowDoubleClicked(2);
    ASSERT_TRUE(w.automix);
    EXPECT_EQ(w.automix->playingIndex(), 1);
    EXPECT_EQ(w.automixQueue(), (std::vector<std::filesystem::path>{a, b}));
}

}  // namespace
}  // namespace automix_model_test
}  // namespace sorvane
