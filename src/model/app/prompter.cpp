#include "model/app/prompter.h"

#include "library/rules/related_condition.h"
#include "model/browser/smart_playlist_editor.h"

namespace sorvane {

void Prompter::editCondition(const RelatedCondition& condition, bool,
                             std::function<void(bool, const RelatedCondition&)> done) {
    if (done) done(false, condition);
}

void Prompter::editSmartPlaylist(const SmartPlaylistEditor& editor,
                                 std::function<void(bool, const SmartPlaylistEditor&)> done) {
    if (done) done(false, editor);
}

void ScriptedPrompter::ask(const Prompt& prompt, std::function<void(PromptAnswer)> done) {
    asked_.push_back(prompt);
    PromptAnswer a{prompt.cancelButton, false};
    if (!answers_.empty()) {
        a = answers_.front();
        answers_.pop_front();
    }
    if (done) done(a);
}

void ScriptedPrompter::choose(const FilePanel& panel, std::function<void(std::vector<std::string>)> done) {
    panels_.push_back(panel);
    std::vector<std::string> files;
    if (!files_.empty()) {
        files = std::move(files_.front());
        files_.pop_front();
    }
    if (done) done(std::move(files));
}

void ScriptedPrompter::askText(const TextPrompt& prompt, std::function<void(bool, std::string)> done) {
    textsAsked_.push_back(prompt);
    std::pair<bool, std::string> t{false, std::string()};
    if (!texts_.empty()) {
        t = std::move(texts_.front());
        texts_.pop_front();
    }
    if (done) done(t.first, std::move(t.second));
}

void ScriptedPrompter::editCondition(const RelatedCondition& condition, bool locked,
                                     std::function<void(bool, const RelatedCondition&)> done) {
    conditionsAsked_.push_back(locked);
    RelatedCondition edited = condition;
    bool ok = false;
    if (!conditions_.empty()) {
        auto edit = std::move(conditions_.front());
        conditions_.pop_front();
        ok = edit && edit(edited);
    }
    if (done) done(ok, edited);
}

void ScriptedPrompter::editSmartPlaylist(const SmartPlaylistEditor& editor,
                                         std::function<void(bool, const SmartPlaylistEditor&)> done) {
    smartEditorsAsked_.push_back(editor.target().identity());
    SmartPlaylistEditor edited = editor;
    bool ok = false;
    if (!smartEditors_.empty()) {
        auto edit = std::move(smartEditors_.front());
        smartEditors_.pop_front();
        ok = edit && edit(edited) && edited.canConfirm();
    }
    if (done) done(ok, edited);
}

}  // namespace sorvane
