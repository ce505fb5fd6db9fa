#include "app/browser/relocate_folders_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/shell/theme.h"
#include "model/library/library_controller.h"
#include "model/app/ui_text.h"

namespace sorvane {

namespace {

// A path on one line, shortened in the middle when the row is too narrow, so both the start
// (where it lives) and the end (the folder's name) stay readable.
class MiddleElidedLabel : public QLabel {
public:
    MiddleElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
        setTextFormat(Qt::PlainText);
        setToolTip(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(40);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(full_), QLabel::sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, width()));
    }

private:
    QString full_;
};

}  // namespace

RelocateFoldersSheet::RelocateFoldersSheet(LibraryController& library, QWidget* parent)
    : QDialog(parent), library_(library) {
    setWindowTitle(ui("relocate.folders"));
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* title = new QLabel(ui("relocate.folders"), this);
    title->setFont(Theme::font(13, QFont::Bold));
    column->addWidget(title);
    auto* detail = new QLabel(ui("relocate.folders.detail"), this);
    detail->setFont(Theme::font(11));
    detail->setWordWrap(true);
    QPalette muted = detail->palette();
    muted.setColor(QPalette::WindowText, Theme::muted());
    detail->setPalette(muted);
    column->addWidget(detail);

    user_ = new QCheckBox(ui("relocate.folders.user"), this);
    column->addWidget(user_);

    // The folders, in stored order; the area keeps its height when empty.
    list_ = new QScrollArea(this);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMinimumHeight(listMinHeight);
    listBody_ = new QWidget(list_);
    // A list's colours: the base behind, the text colour on it.
    listBody_->setBackgroundRole(QPalette::Base);
    listBody_->setForegroundRole(QPalette::Text);
    listBody_->setAutoFillBackground(true);
    listRows_ = new QVBoxLayout(listBody_);
    listRows_->setContentsMargins(8, 6, 8, 6);
    listRows_->setSpacing(4);
    listRows_->addStretch(1);
    list_->setWidget(listBody_);
    column->addWidget(list_, 1);

    auto* places = new QHBoxLayout();
    places->setSpacing(14);
    music_ = new QCheckBox(ui("relocate.folders.music"), this);
    movies_ = new QCheckBox(ui("relocate.folders.movies"), this);
    desktop_ = new QCheckBox(ui("relocate.folders.desktop"), this);
    places->addWidget(music_);
    places->addWidget(movies_);
    places->addWidget(desktop_);
    places->addStretch(1);
    column->addLayout(places);

    auto* buttons = new QHBoxLayout();
    add_ = new QPushButton(ui("relocate.folders.add"), this);
    autoAll_ = new QPushButton(ui("relocate.auto.all"), this);
    done_ = new QPushButton(ui("common.done"), this);
    // Return closes the sheet, whichever control has the focus.
    add_->setAutoDefault(false);
    autoAll_->setAutoDefault(false);
    done_->setDefault(true);
    buttons->addWidget(add_);
    buttons->addStretch(1);
    buttons->addWidget(autoAll_);
    buttons->addWidget(done_);
    column->addLayout(buttons);

    // Each box writes the whole choice with its one field changed; there is no confirm step.
    auto bind = [this](QCheckBox* box, bool AutoRelocateFolderChoice::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            AutoRelocateFolderChoice c = library_.relocateChoice();
            if (c.*field == on) return;
            c.*field = on;
            library_.setRelocateChoice(c);
        });
    };
    bind(user_, &AutoRelocateFolderChoice::userFolders);
    bind(music_, &AutoRelocateFolderChoice::music);
    bind(movies_, &AutoRelocateFolderChoice::movies);
    bind(desktop_, &AutoRelocateFolderChoice::desktop);
    connect(add_, &QPushButton::clicked, this, [this] { library_.addRelocateFolder(); });
    connect(autoAll_, &QPushButton::clicked, this, [this] {
        // The search runs and reports on its own; the sheet closes at once.
        library_.autoRelocate({});
        accept();
    });
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(&library_, &LibraryController::storeChanged, this, &RelocateFoldersSheet::showFolders);
    connect(&library_, &LibraryController::panelStateChanged, this, &RelocateFoldersSheet::showChoice);
    connect(&library_, &LibraryController::missingChanged, this, &RelocateFoldersSheet::showMissing);
    showFolders();
    showChoice();
    showMissing();
}

void RelocateFoldersSheet::showFolders() {
    const std::vector<std::string>& folders = library_.store().relocateFolders;
    if (!rows_.empty() && folders == shown_) return;
    shown_ = folders;
    // Rows go at once from the layout; their widgets later, as a remove button may be the one
    // whose click brought us here.
    for (Row& r : rows_) {
        if (QWidget* w = r.label ? r.label->parentWidget() : nullptr) {
            w->hide();
            listRows_->removeWidget(w);
            w->deleteLater();
        }
    }
    rows_.clear();
    int at = 0;
    for (const std::string& path : folders) {
        auto* row = new QWidget(listBody_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* label = new MiddleElidedLabel(QString::fromStdString(path), row);
        auto* remove = new QPushButton(ui("relocate.folders.remove"), row);
        remove->setAutoDefault(false);
        remove->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(label, 1);
        line->addWidget(remove);
        connect(remove, &QPushButton::clicked, this, [this, path] { library_.removeRelocateFolder(path); });
        listRows_->insertWidget(at++, row);
        rows_.push_back({path, label, remove});
    }
}

void RelocateFoldersSheet::showChoice() {
    const AutoRelocateFolderChoice& c = library_.relocateChoice();
    const std::pair<QCheckBox*, bool> boxes[] = {{user_, c.userFolders}, {music_, c.music}, {movies_, c.movies},
                                                 {desktop_, c.desktop}};
    for (const auto& [box, on] : boxes) {
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
}

void RelocateFoldersSheet::showMissing() { autoAll_->setEnabled(!library_.missing().empty()); }

}  // namespace sorvane
