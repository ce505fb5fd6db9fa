#pragma once
// The related-tracks views: the header above a related list (reference buttons, condition menu,
// target menu, matching button and, in the sub panel, a close button), the sub panel's list,
// and the condition editor that the dialog prompter shows. They read the model at the refresh
// tick; what their controls do is the model's (model/browser/related_header.h).
#include <QDialog>
#include <QTreeWidget>
#include <QWidget>

#include <array>
#include <vector>

#include "library/rules/related_condition.h"
#include "library/rules/related_reference.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace sorvane {

class AppModel;

class RelatedTracksHeader : public QWidget {
    Q_OBJECT
public:
    RelatedTracksHeader(AppModel& model, bool subpanel, QWidget* parent = nullptr);
    // The refresh tick: labels, the reference buttons and the matching button.
    void refresh();
    bool subpanel() const { return subpanel_; }

    QToolButton* conditionButton() const { return condition_; }
    QToolButton* targetButton() const { return target_; }
    QToolButton* matchingButton() const { return matching_; }
    QToolButton* closeButton() const { return close_; }
    const std::vector<QToolButton*>& referenceButtons() const { return references_; }
    // Opens the menu under its button, built as it is now; the menu deletes itself on closing.
    QMenu* openConditionMenu();
    QMenu* openTargetMenu();

private:
    AppModel& model_;
    bool subpanel_;
    QHBoxLayout* referenceRow_;
    std::vector<QToolButton*> references_;
    std::vector<RelatedReference> shownReferences_;
    QToolButton* condition_;
    QToolButton* target_;
    QToolButton* matching_;
    QToolButton* close_ = nullptr;
};

// The rows of the sub panel: rank, title, artist, why it suits, and a load button each. Rows drag
// out as their files.
class RelatedRows : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::LinkAction; }
};

// The related-tracks sub panel: its header over the model's second related list.
class RelatedTrackList : public QWidget {
    Q_OBJECT
public:
    explicit RelatedTrackList(AppModel& model, QWidget* parent = nullptr);
    void refresh();
    RelatedTracksHeader* header() const { return header_; }
    RelatedRows* rows() const { return rows_; }
    // The load button of a row; null past the end.
    QToolButton* loadButton(int row) const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void fillRows();

    AppModel& model_;
    RelatedTracksHeader* header_;
    RelatedRows* rows_;
    int loadDeck_ = 0;  // the deck the load buttons name
};

// The condition editor: the name, one row per criterion, the file formats. A locked editor shows
// the condition without letting it change or be confirmed.
class RelatedConditionEditor : public QDialog {
    Q_OBJECT
public:
    RelatedConditionEditor(RelatedCondition condition, bool locked, QWidget* parent = nullptr);
    // The condition as the editor's settings make it (the name as typed).
    RelatedCondition edited() const;
    bool canConfirm() const;
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLineEdit* nameField() const { return name_; }
    QCheckBox* criterionBox(RelatedCriterion::Kind kind) const { return rows_[size_t(kind)].on; }
    QCheckBox* formatBox(int slot) const { return formats_[size_t(slot)]; }

private:
    struct Row {
        QCheckBox* on = nullptr;
        QDoubleSpinBox* range = nullptr;
        QSpinBox* number = nullptr;
        QSpinBox* from = nullptr;
        QSpinBox* to = nullptr;
        QComboBox* choice = nullptr;
        QCheckBox* flag = nullptr;
        QLineEdit* words = nullptr;
    };
    void updateOK();
    RelatedCriterion criterionOf(RelatedCriterion::Kind kind) const;

    RelatedCondition original_;
    bool locked_;
    QLineEdit* name_;
    std::array<Row, RelatedCriterion::kindCount> rows_;
    std::array<QCheckBox*, 11> formats_{};
    QCheckBox* minimumOn_;
    QSpinBox* minimum_;
    QPushButton* cancel_;
    QPushButton* ok_;
};

}  // namespace sorvane
