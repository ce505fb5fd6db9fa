#pragma once
// A panel that holds the place of a view still to be built, at the size that view will take, so
// the screen's layouts can be seen and checked before every view exists. Each view to come has
// its own small class deriving from this one, which its real implementation replaces.
#include <QString>

#include "app/shell/theme.h"

namespace sorvane {

class Placeholder : public PanelWidget {
public:
    Placeholder(QString caption, QWidget* parent = nullptr);
    const QString& caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString caption_;
};

}  // namespace sorvane
