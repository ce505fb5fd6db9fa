#pragma once
// The smart playlist editor sheet: the name, the match mode and one row per condition (field,
// operator and the value editor of the field's kind), with add, remove, Cancel and OK. Every
// change goes at once into the editor it was opened with; the prompter hands that editor back
// when the sheet closes, and only OK saves it.
#include <QDialog>

#include <array>
#include <string>
#include <vector>

#include "model/browser/smart_playlist_editor.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace sorvane {

// One condition: field picker, operator picker, the value editor, the remove button.
class SmartRuleRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int fieldWidth = 140;
    static constexpr int opWidth = 150;

    SmartRuleRow(SmartPlaylistEditor& editor, std::string ruleID, QWidget* parent = nullptr);

    const std::string& ruleID() const { return ruleID_; }
    QComboBox* fieldPicker() const { return field_; }
    QComboBox* opPicker() const { return op_; }
    QToolButton* removeButton() const { return remove_; }
    // The value editor's parts shown now; null where the kind has none.
    QLineEdit* textField() const { return text_; }
    QLineEdit* numberField(int which) const { return numbers_[size_t(which & 1)]; }
    QDateEdit* datePicker(int which) const { return dates_[size_t(which & 1)]; }
    QComboBox* unitPicker() const { return unit_; }
    QComboBox* colourPicker() const { return colour_; }
    QComboBox* tagPicker() const { return tag_; }
    QLabel* toLabel() const { return to_; }
    QLabel* secondsLabel() const { return seconds_; }

signals:
    void removeRequested(const std::string& ruleID);

private:
    SmartRule* rule() const { return editor_.condition(ruleID_); }
    void fillOperators();
    void buildValue();
    QLineEdit* numberEditor(double SmartRule::*value, int width);
    QDateEdit* dateEditor(std::optional<double> SmartRule::*value);

    SmartPlaylistEditor& editor_;
    std::string ruleID_;
    QComboBox* field_;
    QComboBox* op_;
    QWidget* value_;
    QToolButton* remove_;
    QLineEdit* text_ = nullptr;
    std::array<QLineEdit*, 2> numbers_{};
    std::array<QDateEdit*, 2> dates_{};
    QComboBox* unit_ = nullptr;
    QComboBox* colour_ = nullptr;
    QComboBox* tag_ = nullptr;
    QLabel* to_ = nullptr;
    QLabel* seconds_ = nullptr;
};

class SmartPlaylistDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int leastWidth = 620;

    explicit SmartPlaylistDialog(SmartPlaylistEditor editor, QWidget* parent = nullptr);

    const SmartPlaylistEditor& editor() const { return editor_; }
    QLabel* title() const { return title_; }
    QLineEdit* nameField() const { return name_; }
    QRadioButton* matchAllButton() const { return all_; }
    QRadioButton* matchAnyButton() const { return any_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The condition rows, in list order.
    std::vector<SmartRuleRow*> rows() const;

private:
    void addRow(const std::string& ruleID);
    void updateOK();

    SmartPlaylistEditor editor_;
    QLabel* title_;
    QLineEdit* name_;
    QRadioButton* all_;
    QRadioButton* any_;
    QVBoxLayout* rules_;
    QPushButton* add_;
    QPushButton* cancel_;
    QPushButton* ok_;
};

}  // namespace sorvane
