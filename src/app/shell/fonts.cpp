#include "app/shell/fonts.h"

#include <QFontDatabase>
#include <QString>

namespace sorvane {

bool loadBundledFonts() {
    const QString folder = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
    bool regular = false;
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansCondensed.ttf",
                             "DejaVuSansCondensed-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(folder + QLatin1String(face));
        if (id >= 0 && QLatin1String(face) == QLatin1String("DejaVuSans.ttf")) regular = true;
    }
    return regular;
}

}  // namespace sorvane
