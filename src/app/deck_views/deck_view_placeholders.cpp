#include "app/deck_views/deck_view_placeholders.h"

#include <QStringList>

#include <algorithm>

#include "app/shell/probes.h"
#include "platform/strings.h"

namespace sorvane {

QString deckCaption(const char* key, int deck) { return QString::fromStdString(L(key)) + QStringLiteral(" %1").arg(deck); }

QString decksCaption(const char* key, const std::vector<int>& decks) {
    QStringList numbers;
    for (int d : decks) numbers << QString::number(d);
    return QString::fromStdString(L(key)) + QStringLiteral(" ") + numbers.join(QStringLiteral(" \u00B7 "));
}

namespace {
const char* toolCaption(ToolPanel::Kind kind) {
    switch (kind) {
    case ToolPanel::Kind::recording: return "view.recording";
    case ToolPanel::Kind::microphone: return "view.microphone";
    case ToolPanel::Kind::slideFx: return "view.slideFx";
    case ToolPanel::Kind::sampler: return "view.sampler";
    case ToolPanel::Kind::mixPointLink: return "view.mixPointLink";
    case ToolPanel::Kind::groove: return "view.groove";
    }
    return "view.recording";
}
}  // namespace

int ToolPanel::heightFor(Kind kind, int decks) {
    decks = std::clamp(decks, 1, 4);
    switch (kind) {
    // One strip of controls each.
    case Kind::recording:
    case Kind::microphone: return 36;
    case Kind::slideFx: return 64;
    case Kind::sampler: return 150;
    // Padding, header row, the lanes (22 a deck and 12), the info row.
    case Kind::mixPointLink: return 6 + 22 + 4 + (22 * decks + 12) + 4 + 16 + 6;
    // Header row over deck columns of three rows.
    case Kind::groove: return 16 + 4 + 3 * 22 + 2 * 4;
    }
    return 36;
}

ToolPanel::ToolPanel(Kind kind, int decks, QWidget* parent)
    : Placeholder(QString::fromStdString(L(toolCaption(kind))), parent), kind_(kind) {
    setFixedHeight(heightFor(kind, decks));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const char* probe = kind == Kind::recording      ? "rec"
                        : kind == Kind::microphone   ? "mic"
                        : kind == Kind::sampler      ? "sampler"
                        : kind == Kind::mixPointLink ? "mixPointLink"
                        : kind == Kind::groove       ? "groove"
                                                     : nullptr;
    if (probe) ProbeRegistry::shared().layoutProbe(QString::fromLatin1(probe), this);
}

}  // namespace sorvane
