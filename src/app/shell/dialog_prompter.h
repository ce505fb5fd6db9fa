#pragma once
// The application's prompter: questions as window-modal message boxes and file choices as file
// dialogs, all opened without blocking; the answer arrives through the callback.
#include <QPointer>
#include <QWidget>

#include "model/app/prompter.h"

namespace sorvane {

class DialogPrompter final : public Prompter {
public:
    explicit DialogPrompter(QWidget* window) : window_(window) {}
    void ask(const Prompt& prompt, std::function<void(PromptAnswer)> done) override;
    void choose(const FilePanel& panel, std::function<void(std::vector<std::string>)> done) override;
    void askText(const TextPrompt& prompt, std::function<void(bool, std::string)> done) override;
    void editCondition(const RelatedCondition& condition, bool locked,
                       std::function<void(bool, const RelatedCondition&)> done) override;
    void editSmartPlaylist(const SmartPlaylistEditor& editor,
                           std::function<void(bool, const SmartPlaylistEditor&)> done) override;

private:
    QPointer<QWidget> window_;
};

}  // namespace sorvane
