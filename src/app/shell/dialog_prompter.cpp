#include "app/shell/dialog_prompter.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/browser/related_tracks.h"
#include "app/browser/smart_playlist_dialog.h"
#include "platform/strings.h"

namespace sorvane {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

void DialogPrompter::ask(const Prompt& prompt, std::function<void(PromptAnswer)> done) {
    auto* box = new QMessageBox(window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(prompt.style == Prompt::Style::Critical  ? QMessageBox::Critical
                 : prompt.style == Prompt::Style::Warning ? QMessageBox::Warning
                                                          : QMessageBox::Information);
    box->setWindowTitle(q(L("app.name")));
    box->setText(q(prompt.title));
    if (!prompt.message.empty()) box->setInformativeText(q(prompt.message));
    std::vector<std::string> titles = prompt.buttons.empty() ? std::vector<std::string>{L("common.ok")} : prompt.buttons;
    std::vector<QPushButton*> buttons;
    for (size_t i = 0; i < titles.size(); ++i) {
        auto* b = box->addButton(q(titles[i]), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        buttons.push_back(b);
    }
    box->setDefaultButton(buttons.front());
    if (prompt.cancelButton >= 0 && size_t(prompt.cancelButton) < buttons.size())
        box->setEscapeButton(buttons[size_t(prompt.cancelButton)]);
    QCheckBox* suppress = nullptr;
    if (!prompt.suppressionText.empty()) {
        suppress = new QCheckBox(q(prompt.suppressionText), box);
        box->setCheckBox(suppress);
    }
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, suppress, done, cancel = prompt.cancelButton](int) {
        PromptAnswer a;
        a.button = cancel;
        for (size_t i = 0; i < buttons.size(); ++i)
            if (box->clickedButton() == buttons[i]) a.button = int(i);
        a.suppress = suppress && suppress->isChecked();
        done(a);
    });
    box->open();
}

void DialogPrompter::choose(const FilePanel& panel, std::function<void(std::vector<std::string>)> done) {
    auto* dialog = new QFileDialog(window_, q(panel.title), q(panel.directory));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    switch (panel.mode) {
    case FilePanel::Mode::OpenFiles:
        dialog->setFileMode(panel.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        break;
    case FilePanel::Mode::OpenFolder: dialog->setFileMode(QFileDialog::Directory); break;
    case FilePanel::Mode::Save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->selectFile(q(panel.suggestedName));
        break;
    }
    if (!panel.prompt.empty()) dialog->setLabelText(QFileDialog::Accept, q(panel.prompt));
    if (!panel.extensions.empty()) {
        QStringList patterns;
        for (const auto& e : panel.extensions) patterns << QStringLiteral("*.") + q(e);
        dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        std::vector<std::string> files;
        if (result == QDialog::Accepted)
            for (const QString& f : dialog->selectedFiles()) files.push_back(f.toStdString());
        done(files);
    });
    dialog->open();
}

void DialogPrompter::askText(const TextPrompt& prompt, std::function<void(bool, std::string)> done) {
    auto* dialog = new QInputDialog(window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(q(prompt.title));
    dialog->setLabelText(q(prompt.message));
    dialog->setTextValue(q(prompt.text));
    if (prompt.needsText) {
        // OK waits for a name that is more than blanks. (The size hint builds the dialog's buttons.)
        (void)dialog->sizeHint();
        if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) {
                auto update = [ok](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); };
                QObject::connect(dialog, &QInputDialog::textValueChanged, ok, update);
                update(dialog->textValue());
            }
        }
    }
    QObject::connect(dialog, &QInputDialog::finished, dialog, [dialog, done](int result) {
        done(result == QDialog::Accepted, dialog->textValue().toStdString());
    });
    dialog->open();
}

void DialogPrompter::editCondition(const RelatedCondition& condition, bool locked,
                                   std::function<void(bool, const RelatedCondition&)> done) {
    auto* editor = new RelatedConditionEditor(condition, locked, window_);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowModality(Qt::WindowModal);
    QObject::connect(editor, &QDialog::finished, editor, [editor, done](int result) {
        if (done) done(result == QDialog::Accepted, editor->edited());
    });
    editor->open();
}

void DialogPrompter::editSmartPlaylist(const SmartPlaylistEditor& editor,
                                       std::function<void(bool, const SmartPlaylistEditor&)> done) {
    auto* sheet = new SmartPlaylistDialog(editor, window_);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    QObject::connect(sheet, &QDialog::finished, sheet, [sheet, done](int result) {
        if (done) done(result == QDialog::Accepted, sheet->editor());
    });
    sheet->open();
}

}  // namespace sorvane
