#pragma once
// Every question, alert and file panel the model needs goes through a prompter, answered later
// through a callback. The application shows dialogs; tests and the offscreen screenshot tool answer
// from a script, so nothing ever blocks waiting for a person.
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace sorvane {

struct RelatedCondition;
class SmartPlaylistEditor;

// A question with buttons (the first is the default) or a plain alert (one button).
struct Prompt {
    enum class Style { Informational, Warning, Critical };
    Style style = Style::Informational;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;  // titles, left to right as read; empty means one "OK"
    int cancelButton = -1;             // the button Escape picks, -1 when none
    std::string suppressionText;       // a "do not ask again" box when not empty
};

struct PromptAnswer {
    int button = -1;  // index into the buttons; -1 when dismissed without a choice
    bool suppress = false;
};

// Choosing files or a folder.
struct FilePanel {
    enum class Mode { OpenFiles, OpenFolder, Save };
    Mode mode = Mode::OpenFiles;
    std::string title;
    std::string directory;      // where it opens, empty for the last place
    std::string suggestedName;  // Save only
    std::vector<std::string> extensions;  // lower case without the dot; empty accepts all
    bool multiple = false;
    std::string prompt;  // the confirm button's text; empty for the usual one
};

// One line of text, as for a new playlist's name.
struct TextPrompt {
    std::string title;
    std::string message;
    std::string text;  // what the field starts with
    bool needsText = false;  // confirming stays impossible while the text, trimmed, is empty
};

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void ask(const Prompt& prompt, std::function<void(PromptAnswer)> done) = 0;
    // Empty when cancelled.
    virtual void choose(const FilePanel& panel, std::function<void(std::vector<std::string>)> done) = 0;
    // Empty optional form: `ok` false when cancelled.
    virtual void askText(const TextPrompt& prompt, std::function<void(bool ok, std::string text)> done) = 0;
    // The related-tracks condition editor on `condition`; `locked` (a protected library) shows the
    // criteria without letting them change or be confirmed. `ok` false when cancelled. A prompter
    // that cannot show the editor cancels.
    virtual void editCondition(const RelatedCondition& condition, bool locked,
                               std::function<void(bool ok, const RelatedCondition& edited)> done);
    // The smart playlist editor, loaded; `ok` false when cancelled. A prompter that cannot show
    // the editor cancels.
    virtual void editSmartPlaylist(const SmartPlaylistEditor& editor,
                                   std::function<void(bool ok, const SmartPlaylistEditor& edited)> done);
};

// Answers from a script, in order; when the script runs dry it answers as a person pressing Escape
// would (cancel button, no files, no text). Keeps what was asked for tests to read.
class ScriptedPrompter final : public Prompter {
public:
    void answer(PromptAnswer a) { answers_.push_back(a); }
    void answerButton(int button) { answers_.push_back({button, false}); }
    void answerFiles(std::vector<std::string> files) { files_.push_back(std::move(files)); }
    void answerText(bool ok, std::string text) { texts_.push_back({ok, std::move(text)}); }
    // The next condition editor: `edit` sees the condition shown, changes it as the user would
    // and answers whether it is confirmed.
    void answerCondition(std::function<bool(RelatedCondition&)> edit) { conditions_.push_back(std::move(edit)); }
    // The next smart playlist editor: `edit` sees the editor shown, changes it as the user would
    // and answers whether OK is pressed (OK only counts while the editor allows it).
    void answerSmartPlaylist(std::function<bool(SmartPlaylistEditor&)> edit) { smartEditors_.push_back(std::move(edit)); }

    void ask(const Prompt& prompt, std::function<void(PromptAnswer)> done) override;
    void choose(const FilePanel& panel, std::function<void(std::vector<std::string>)> done) override;
    void askText(const TextPrompt& prompt, std::function<void(bool, std::string)> done) override;
    void editCondition(const RelatedCondition& condition, bool locked,
                       std::function<void(bool, const RelatedCondition&)> done) override;
    void editSmartPlaylist(const SmartPlaylistEditor& editor,
                           std::function<void(bool, const SmartPlaylistEditor&)> done) override;

    const std::vector<Prompt>& asked() const { return asked_; }
    const std::vector<FilePanel>& panels() const { return panels_; }
    const std::vector<TextPrompt>& textsAsked() const { return textsAsked_; }
    // Whether each condition editor shown was locked.
    const std::vector<bool>& conditionsAsked() const { return conditionsAsked_; }
    // The identity of each smart playlist editor's target shown.
    const std::vector<std::string>& smartEditorsAsked() const { return smartEditorsAsked_; }

private:
    std::deque<PromptAnswer> answers_;
    std::deque<std::vector<std::string>> files_;
    std::deque<std::pair<bool, std::string>> texts_;
    std::deque<std::function<bool(RelatedCondition&)>> conditions_;
    std::vector<Prompt> asked_;
    std::vector<FilePanel> panels_;
    std::vector<TextPrompt> textsAsked_;
    std::vector<bool> conditionsAsked_;
    std::deque<std::function<bool(SmartPlaylistEditor&)>> smartEditors_;
    std::vector<std::string> smartEditorsAsked_;
};

}  // namespace sorvane
