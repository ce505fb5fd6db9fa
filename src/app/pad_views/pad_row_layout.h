#pragma once
// The layout of the small controls under the pads: one line when they fit, else centred lines,
// headers (the mode menu, the grid-edit button) on lines of their own when that needs no more
// lines than keeping the order. Its height follows its width.
#include <QLayout>

#include <vector>

#include "model/decks/pad_panel.h"

namespace sorvane {

class PadControlRowLayout : public QLayout {
public:
    explicit PadControlRowLayout(QWidget* parent = nullptr, double spacing = 6, double lineSpacing = 2);
    ~PadControlRowLayout() override;

    void addWidget(QWidget* w, bool header);
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    // The width on one line (its ideal width).
    int singleLineWidth() const;
    // The lines at a width, by item index (hidden items left out).
    std::vector<std::vector<int>> lines(int width) const;

private:
    std::vector<PadRowItem> rowItems(std::vector<int>* indices) const;
    PadControlRow row_;
    std::vector<QLayoutItem*> items_;
    std::vector<bool> headers_;
};

}  // namespace sorvane
