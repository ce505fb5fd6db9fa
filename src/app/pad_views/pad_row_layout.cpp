#include "app/pad_views/pad_row_layout.h"

#include <QWidget>

#include <cmath>

namespace sorvane {

PadControlRowLayout::PadControlRowLayout(QWidget* parent, double spacing, double lineSpacing) : QLayout(parent) {
    row_.spacing = spacing;
    row_.lineSpacing = lineSpacing;
    setContentsMargins(0, 0, 0, 0);
}

PadControlRowLayout::~PadControlRowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void PadControlRowLayout::addWidget(QWidget* w, bool header) {
    addChildWidget(w);
    items_.push_back(new QWidgetItem(w));
    headers_.push_back(header);
    invalidate();
}

void PadControlRowLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
    headers_.push_back(false);
}

QLayoutItem* PadControlRowLayout::itemAt(int index) const {
    return index >= 0 && index < int(items_.size()) ? items_[size_t(index)] : nullptr;
}

QLayoutItem* PadControlRowLayout::takeAt(int index) {
    if (index < 0 || index >= int(items_.size())) return nullptr;
    QLayoutItem* item = items_[size_t(index)];
    items_.erase(items_.begin() + index);
    headers_.erase(headers_.begin() + index);
    return item;
}

std::vector<PadRowItem> PadControlRowLayout::rowItems(std::vector<int>* indices) const {
    std::vector<PadRowItem> out;
    for (size_t i = 0; i < items_.size(); ++i) {
        QLayoutItem* item = items_[i];
        if (item->isEmpty()) continue;
        if (indices) indices->push_back(int(i));
        out.push_back({[item](std::optional<double> w) {
                           const QSize ideal = item->sizeHint();
                           if (!w) return RowSize{double(ideal.width()), double(ideal.height())};
                           const int width = int(std::floor(std::max(0.0, *w)));
                           const int h = item->hasHeightForWidth() ? item->heightForWidth(width) : ideal.height();
                           return RowSize{double(width), double(h)};
                       },
                       headers_[i]});
    }
    return out;
}

int PadControlRowLayout::singleLineWidth() const {
    return int(std::ceil(row_.sizeThatFits(std::nullopt, rowItems(nullptr)).width));
}

QSize PadControlRowLayout::sizeHint() const {
    const RowSize s = row_.sizeThatFits(std::nullopt, rowItems(nullptr));
    return {int(std::ceil(s.width)), int(std::ceil(s.height))};
}

QSize PadControlRowLayout::minimumSize() const {
    int w = 0;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) w = std::max(w, item->minimumSize().width());
    return {w, heightForWidth(w)};
}

int PadControlRowLayout::heightForWidth(int width) const {
    return int(std::ceil(row_.sizeThatFits(double(width), rowItems(nullptr)).height));
}

std::vector<std::vector<int>> PadControlRowLayout::lines(int width) const {
    std::vector<int> indices;
    const auto a = row_.arrange(double(width), rowItems(&indices));
    std::vector<std::vector<int>> out;
    for (const auto& l : a.lines) {
        out.emplace_back();
        for (size_t i : l.items) out.back().push_back(indices[i]);
    }
    return out;
}

void PadControlRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    std::vector<int> indices;
    const auto items = rowItems(&indices);
    const auto frames = row_.place({double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())}, items);
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        items_[size_t(indices[i])]->setGeometry(QRect(int(std::lround(f.x)), int(std::lround(f.y)),
                                                      int(std::lround(f.width)), int(std::lround(f.height))));
    }
}

}  // namespace sorvane
