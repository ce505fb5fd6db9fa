#pragma once
// The rows with which the user decides how intelligent hot and memory cues are made for analysed
// tracks. Every change assigns the whole settings value to the grid-edit model, which stores it;
// turning overwrite protection off asks first. The settings window's analysis page hosts them.
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace sorvane {

class Defaults;
class GridEditModel;

class IntelligentCueRows : public QWidget {
public:
    // `askOverwrite` puts the overwrite question and answers whether to allow overwriting; none:
    // a modal message box.
    IntelligentCueRows(GridEditModel& edit, Defaults& defaults, QWidget* parent = nullptr,
                       std::function<bool()> askOverwrite = {});

    void refresh();
    // The remembered repeat interval in bars ("oujsoubzfeeGxhAjtcxbWpui59BR", default 8).
    int lastRepeatBars() const;
    bool askingOverwrite() const { return asking_; }

    QCheckBox* duringAnalysis() const { return during_; }
    QRadioButton* modeAuto() const { return auto_; }
    QRadioButton* modeManual() const { return manual_; }
    QRadioButton* typeHot() const { return hot_; }
    QRadioButton* typeMemory() const { return memory_; }
    QComboBox* hotLimit() const { return hotLimit_; }
    QComboBox* memoryLimit() const { return memoryLimit_; }
    QCheckBox* firstBar() const { return firstBar_; }
    QCheckBox* repeat() const { return repeat_; }
    QComboBox* repeatBars() const { return repeatBars_; }
    QLabel* repeatUnit() const { return repeatUnit_; }
    QCheckBox* prohibit() const { return prohibit_; }
    QCheckBox* comment() const { return comment_; }

protected:
    void showEvent(QShowEvent*) override;

private:
    void prohibitClicked(bool on);
    GridEditModel& edit_;
    Defaults& defaults_;
    std::function<bool()> askOverwrite_;
    bool asking_ = false, refreshing_ = false;
    QCheckBox *during_, *firstBar_, *repeat_, *prohibit_, *comment_;
    QRadioButton *auto_, *manual_, *hot_, *memory_;
    QComboBox *hotLimit_, *memoryLimit_, *repeatBars_;
    QLabel* repeatUnit_;
};

}  // namespace sorvane
