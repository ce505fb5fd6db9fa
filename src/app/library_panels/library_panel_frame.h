#pragma once
// The look the library's side panels share: a rounded box (corner radius 4) of the high panel
// colour at half opacity, with secondary texts in the muted colour.
#include <QLabel>
#include <QWidget>

namespace sorvane {

class LibraryPanelFrame : public QWidget {
public:
    explicit LibraryPanelFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

namespace LibraryPanelText {
// A label of the given point size, muted or in the text colour, bold and one line when asked.
QLabel* label(const QString& text, double size, bool muted, QWidget* parent, bool bold = false);
}  // namespace LibraryPanelText

}  // namespace sorvane
