#pragma once
// Whether quitting needs a question, and the one question at a time that asks it. A question is
// asked only when quitting would cut something off: a recording, or sound that plays.
#include <functional>
#include <optional>

#include "model/app/prompter.h"

namespace sorvane {

struct QuitActivity {
    bool recording = false;  // the recorder, or the sampler's sequencer, records
    bool playing = false;    // a deck, a sampler slot or the sequencer plays
};

enum class QuitQuestion { none, recording, playing };

// Recording wins over playing: a recording is the thing a quit would lose.
QuitQuestion quitQuestion(const QuitActivity& activity);
// The alert for a question: "common.yes" first (the only answer that quits), "common.no" second.
Prompt quitPrompt(QuitQuestion question);

class QuitFlow {
public:
    // `activity` is empty until the main window's content was first shown (no model yet).
    // `environment` tells whether a variable is set (empty value included); none: the process's.
    QuitFlow(Prompter& prompter, std::function<bool(const char*)> environment = {});

    void setActivity(std::function<QuitActivity()> activity) { activity_ = std::move(activity); }
    void setPrompter(Prompter& prompter) { prompter_ = &prompter; }

    enum class Outcome { terminated, asking, alreadyAsking, cancelled };
    // Runs `terminate` now when nothing needs asking, else asks once; a request while the question
    // is open opens no second question. The outcome says which.
    Outcome request(std::function<void()> terminate);
    bool asking() const { return asking_; }

private:
    Prompter* prompter_;
    std::function<bool(const char*)> environment_;
    std::function<QuitActivity()> activity_;
    bool asking_ = false;
};

}  // namespace sorvane
