// The smart playlist editor sheet, offscreen: opened from a folder's menu in the sidebar and from
// the menus' channel, edited through its widgets, saved by OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "app/app_harness.h"
#include "app/browser/browser_panel.h"
#include "app/browser/browser_widgets.h"
#include "app/shell/dialog_prompter.h"
#include "app/browser/smart_playlist_dialog.h"
#include "model/model_harness.h"
#include "model/browser/smart_editor_sheet.h"
#include "model/app/ui_text.h"

namespace sorvane {
namespace smart_playlist_dialog_test {
namespace {

using namespace sorvane::test;
using Field = SmartRule::Field;
using Op = SmartRule::Op;

// A browser panel over a library with a folder "f" holding one playlist, questions shown by the
// application's dialog prompter on a window of their own.
struct SheetFixture {
    Harness h;
    QueueExecutor builds;
    AppModel* model = nullptr;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<DialogPrompter> dialogs;
    std::unique_ptr<BrowserPanel> panel;

    SheetFixture() {
        application();
        model = &h.start();
        h.drain();
        LibraryStore store = model->library().store();
        PlaylistNode folder("Sets", PlaylistNode::Kind::folder, {}, std::nullopt, "f");
        folder.children = {PlaylistNode("Opening", PlaylistNode::Kind::playlist, {}, std::nullopt, "f1")};
        store.playlists = {folder};
        store.myTagCategories = {{"c1", "Mood", {{"a", "Warm"}, {"b", "Dark"}}}};
        model->library().setStore(store);
        window = std::make_unique<QWidget>();
        dialogs = std::make_unique<DialogPrompter>(window.get());
        model->setPrompter(dialogs.get());
        panel = std::make_unique<BrowserPanel>(*model, window.get(), BrowserPane::Seams{&h.clock, &builds});
        window->resize(1200, 500);
        window->show();
        settle();
    }
    ~SheetFixture() {
        panel.reset();
        model->setPrompter(nullptr);
    }
    void settle() {
        h.clock.advance(BrowserPane::debounceSeconds);
        while (builds.runOne()) {}
        h.events();
    }
    // The sheet showing now (a closed one may wait for its deletion).
    SmartPlaylistDialog* sheet() {
        for (auto* d : window->findChildren<SmartPlaylistDialog*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    const PlaylistNode& folder() { return *model->library().store().node("f"); }
};

void pick(QComboBox* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
}

void type(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    field->setText(text);
    emit field->textEdited(text);
    emit field->editingFinished();
}

TEST(SmartPlaylistDialogView, NewSmartOnAFolderOpensTheSheetAndOKMakesTheListInThatFolder) {
    SheetFixture f;
    QTreeWidgetItem* item = f.panel->tree()->itemFor(BrowserSource::playlist("f"));
    ASSERT_NE(item, nullptr);
    std::unique_ptr<QMenu> menu(f.panel->tree()->contextMenuFor(item));
    ASSERT_NE(menu, nullptr);
    QAction* newSmart = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == ui("playlist.newSmart")) newSmart = a;
    ASSERT_NE(newSmart, nullptr);
    newSmart->trigger();
    f.h.events();

    SmartPlaylistDialog* sheet = f.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(f.model->smartEditor().target(), std::optional<SmartEditorTarget>(SmartEditorTarget::create("f")));
    EXPECT_EQ(sheet->title()->text(), ui("playlist.newSmart"));
    EXPECT_EQ(sheet->nameField()->placeholderText(), ui("playlist.untitled"));
    EXPECT_TRUE(sheet->matchAllButton()->isChecked());
    EXPECT_GE(sheet->minimumWidth(), SmartPlaylistDialog::leastWidth);
    ASSERT_EQ(sheet->rows().size(), 1u);
    SmartRuleRow* row = sheet->rows()[0];
    EXPECT_EQ(row->fieldPicker()->currentText(), ui("field.genre"));
    EXPECT_EQ(row->opPicker()->currentText(), ui("op.contains"));
    ASSERT_NE(row->textField(), nullptr);
    EXPECT_EQ(row->fieldPicker()->width(), SmartRuleRow::fieldWidth);

    // The genre condition becomes bpm in the range 120 to 130: the operator falls back to the
    // number kind's first, and the range shows a second number after "to".
    pick(row->fieldPicker(), ui("field.bpm"));
    EXPECT_EQ(row->opPicker()->currentText(), ui("op.equals"));
    EXPECT_EQ(row->opPicker()->count(), 5);
    EXPECT_EQ(row->numberField(1), nullptr);
    pick(row->opPicker(), ui("op.inRange"));
    ASSERT_NE(row->numberField(1), nullptr);
    ASSERT_NE(row->toLabel(), nullptr);
    EXPECT_EQ(row->toLabel()->text(), ui("smart.to"));
    EXPECT_EQ(row->secondsLabel(), nullptr);
    type(row->numberField(0), "120");
    type(row->numberField(1), "130");
    type(row->numberField(1), "fast");  // no number: the value stays and the text is put right
    EXPECT_EQ(row->numberField(1)->text(), QLocale().toString(130.0, 'g', 12));
    type(sheet->nameField(), "Peak");
    sheet->matchAnyButton()->setChecked(true);

    // A second condition, added and removed again; without any condition OK cannot be pressed.
    sheet->addButton()->click();
    ASSERT_EQ(sheet->rows().size(), 2u);
    EXPECT_EQ(sheet->rows()[1]->fieldPicker()->currentText(), ui("field.artist"));
    sheet->rows()[1]->removeButton()->click();
    f.h.events();
    ASSERT_EQ(sheet->rows().size(), 1u);
    EXPECT_TRUE(sheet->okButton()->isEnabled());

    sheet->okButton()->click();
    f.h.events();
    EXPECT_FALSE(f.model->smartEditor().target());
    const auto& children = *f.folder().children;
    ASSERT_EQ(children.size(), 2u);
    const PlaylistNode& made = children.back();
    EXPECT_EQ(made.kind, PlaylistNode::Kind::smart);
    EXPECT_EQ(made.name, "Peak");
    ASSERT_TRUE(made.smart);
    EXPECT_FALSE(made.smart->matchAll);
    ASSERT_EQ(made.smart->rules.size(), 1u);
    const SmartRule& rule = made.smart->rules[0];
    EXPECT_EQ(rule.field, Field::bpm);
    EXPECT_EQ(rule.op, Op::inRange);
    EXPECT_EQ(rule.number, 120);
    EXPECT_EQ(rule.number2, 130);
}

TEST(SmartPlaylistDialogView, ValueEditorsOfEachKindWriteIntoTheirCondition) {
    application();
    SmartPlaylistEditor editor(SmartEditorTarget::create(std::nullopt));
    editor.tagChoices = SmartPlaylistEditor::tags({{"c1", "Mood", {{"a", "Warm"}, {"b", "Dark"}}}});
    SmartRule deleted = SmartRule::make(Field::myTag, Op::contains);
    deleted.text = "gone";
    editor.smart.rules.push_back(deleted);
    SmartPlaylistDialog sheet(editor);
    ASSERT_EQ(sheet.rows().size(), 2u);
    SmartRuleRow* row = sheet.rows()[0];

    // A tag that no longer exists shows no entry; picking one stores its id.
    SmartRuleRow* tags = sheet.rows()[1];
    ASSERT_NE(tags->tagPicker(), nullptr);
    EXPECT_EQ(tags->tagPicker()->count(), 2);
    EXPECT_EQ(tags->tagPicker()->itemText(1), "Mood / Dark");
    EXPECT_EQ(tags->tagPicker()->currentIndex(), -1);
    pick(tags->tagPicker(), "Mood / Dark");
    EXPECT_EQ(sheet.editor().smart.rules[1].text, "b");

    // Time: a number with "seconds" after it.
    pick(row->fieldPicker(), ui("field.time"));
    ASSERT_NE(row->secondsLabel(), nullptr);
    EXPECT_EQ(row->secondsLabel()->text(), ui("smart.seconds"));
    // Colour: nine entries, the fifth colour stores 5.
    pick(row->fieldPicker(), ui("field.color"));
    ASSERT_NE(row->colourPicker(), nullptr);
    EXPECT_EQ(row->colourPicker()->count(), 9);
    pick(row->colourPicker(), ui("color.green"));
    EXPECT_EQ(sheet.editor().smart.rules[0].number, 5);
    pick(row->colourPicker(), ui("color.none"));
    EXPECT_EQ(sheet.editor().smart.rules[0].number, 0);
    // A date: today shown, no date kept until one is picked; "in the last" takes a count and a unit.
    pick(row->fieldPicker(), ui("field.dateAdded"));
    ASSERT_NE(row->datePicker(0), nullptr);
    EXPECT_EQ(row->datePicker(0)->date(), QDate::currentDate());
    EXPECT_FALSE(sheet.editor().smart.rules[0].date);
    row->datePicker(0)->setDate(QDate(2024, 3, 9));
    ASSERT_TRUE(sheet.editor().smart.rules[0].date);
    const QDateTime stored =
        QDateTime::fromSecsSinceEpoch(int64_t(*sheet.editor().smart.rules[0].date + 978307200)).toLocalTime();
    EXPECT_EQ(stored.date(), QDate(2024, 3, 9));
    pick(row->opPicker(), ui("op.inRange"));
    ASSERT_NE(row->datePicker(1), nullptr);
    EXPECT_EQ(row->toLabel()->text(), ui("smart.to"));
    pick(row->opPicker(), ui("op.inLast"));
    EXPECT_EQ(row->datePicker(0), nullptr);
    ASSERT_NE(row->unitPicker(), nullptr);
    pick(row->unitPicker(), ui("smart.months"));
    type(row->numberField(0), "3");
    EXPECT_EQ(sheet.editor().smart.rules[0].unit, SmartRule::Unit::months);
    EXPECT_EQ(sheet.editor().smart.rules[0].number, 3);
    // Back to a text field: the values of the other kinds stay in the condition.
    pick(row->fieldPicker(), ui("field.title"));
    EXPECT_EQ(row->opPicker()->currentText(), ui("op.equals"));
    type(row->textField(), "Intro");
    EXPECT_EQ(sheet.editor().smart.rules[0].text, "Intro");
    EXPECT_EQ(sheet.editor().smart.rules[0].number, 3);
    ASSERT_TRUE(sheet.editor().smart.rules[0].date);

    // Every condition removed: OK is off until one is added again.
    for (SmartRuleRow* r : sheet.rows()) r->removeButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(sheet.rows().empty());
    EXPECT_FALSE(sheet.okButton()->isEnabled());
    sheet.addButton()->click();
    EXPECT_TRUE(sheet.okButton()->isEnabled());
}

TEST(SmartPlaylistDialogView, TheMenusChannelOpensTheEditorAtItsPlaceWhileThePanelLives) {
    SheetFixture f;
    MenuRequests::shared().requestNewSmartPlaylist(LibraryStore::NewItemPlace{std::string("f"), 0});
    f.h.events();
    SmartPlaylistDialog* sheet = f.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(f.model->smartEditor().target(), std::optional<SmartEditorTarget>(SmartEditorTarget::create("f", 0)));
    sheet->okButton()->click();
    f.h.events();
    EXPECT_EQ(f.folder().children->front().kind, PlaylistNode::Kind::smart);
    EXPECT_EQ(f.folder().children->front().name, L("playlist.untitled"));
    // Cancel: nothing more.
    MenuRequests::shared().requestNewSmartPlaylist(LibraryStore::NewItemPlace{std::nullopt, 0});
    f.h.events();
    const LibraryStore before = f.model->library().store();
    ASSERT_NE(f.sheet(), nullptr);
    f.sheet()->cancelButton()->click();
    f.h.events();
    EXPECT_EQ(f.model->library().store(), before);
    EXPECT_FALSE(f.model->smartEditor().target());
}

}  // namespace
}  // namespace smart_playlist_dialog_test
}  // namespace sorvane
