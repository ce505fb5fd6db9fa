#include "app/deck_views/phrase_drawing.h"

#include <algorithm>
#include <cmath>

#include "app/shell/canvas.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"

namespace sorvane {

namespace PhraseDrawing {

QString label(const Phrase& phrase) {
    if (phrase.name && !phrase.name->empty()) return QString::fromStdString(*phrase.name);
    return ui(std::string("phrase.kind.") + Phrase::toString(phrase.kind));
}

QColor color(Phrase::Kind kind) {
    const auto& table = AppModel::phraseCueColors();
    const auto it = table.find(kind);
    if (it == table.end()) return QColor(128, 128, 128);
    return QColor(it->second.red, it->second.green, it->second.blue);
}

double axisDuration(double duration) { return std::isfinite(duration) ? std::max(duration, 0.001) : 0.001; }

int64_t barAt(double x, double width, double duration, const GridState& grid) {
    const double x2 = std::max(std::min(x, width), 0.0);
    const double t = axisDuration(duration) * x2 / std::max(width, 1.0);
    return grid.barAt(t);
}

double blockStart(size_t i, const std::vector<Phrase>& phrases, double width, double duration,
                  const GridState& grid) {
    if (i == 0 || i >= phrases.size()) return 0;
    return width * grid.barStart(phrases[i].startBar) / axisDuration(duration);
}

void drawBlocks(Canvas& canvas, QSizeF size, double duration, const GridState& grid, const std::vector<Phrase>& phrases,
                const BlockStyle& style) {
    const double W = size.width(), D = axisDuration(duration), h = style.height;
    const QFont font = Theme::font(8, QFont::Bold);
    for (size_t i = 0; i < phrases.size(); ++i) {
        const double start = i == 0 ? 0 : grid.barStart(phrases[i].startBar);
        const double end = i + 1 == phrases.size() ? D : grid.barStart(phrases[i + 1].startBar);
        const double x = W * start / D;
        const double w = std::max(W * end / D - x, 1.0);
        QColor fill = color(phrases[i].kind);
        fill.setAlphaF(style.selected && *style.selected == phrases[i].startBar ? 0.9 : 0.55);
        canvas.fillRect(QRectF(x, 0, w, h), fill);
        if (i > 0) canvas.fillRect(QRectF(x - 0.5, 0, 1, h), Qt::white);
        if (style.labels && w > 22) {
            const QString text = label(phrases[i]).left(w > 44 ? 8 : 1);
            canvas.drawText(QRectF(x, 0, w, h), Qt::AlignCenter, text, font, Qt::black);
        }
    }
}

void drawVocalStrip(Canvas& canvas, QSizeF size, double duration, const VocalLevels& vocal) {
    const double W = size.width(), H = size.height(), D = axisDuration(duration);
    const auto runs = vocal.runs(0, D);
    if (runs.empty()) return;
    const double x0 = std::max(0.0, W * runs.front().start / D);
    const double x1 = std::min(W, W * runs.back().end / D);
    if (!(x0 < x1)) return;
    const auto& rows = VocalLevels::stripRows;
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto& c = rows[rows.size() - 1 - r];
        canvas.fillRect(QRectF(x0, H - 5 + double(r), x1 - x0, 1), QColor(c[0], c[1], c[2]));
    }
    for (const auto& run : runs) {
        if (run.level > 3) continue;
        const double a = std::max(x0, W * run.start / D), b = std::min(x1, W * run.end / D);
        if (!(a < b)) continue;
        QColor mask(Qt::black);
        mask.setAlphaF(VocalLevels::maskOpacity[run.level]);
        canvas.fillRect(QRectF(a, H - 5, b - a, 5), mask);
    }
}

}  // namespace PhraseDrawing

}  // namespace sorvane
