#include "app/browser/smart_playlist_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/shell/theme.h"
#include "library/browse/guarded_numbers.h"
#include "library/browse/track_record.h"
#include "model/app/ui_text.h"

namespace sorvane {

namespace {

// Library dates count seconds from 2001-01-01 UTC.
constexpr double kSince1970 = 978307200;
// Beyond this many seconds a stored date is no calendar day the picker can show.
constexpr double kDateReach = 1e11;

QString smartNumberText(double value) {
    if (!std::isfinite(value)) return QString();
    return QLocale().toString(value, 'g', 12);
}

// The local date and time of a stored date; none when it is unset or beyond any calendar.
std::optional<QDateTime> smartDateTime(const std::optional<double>& stored) {
    if (!stored || !std::isfinite(*stored) || std::fabs(*stored) > kDateReach) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(guarded::rounded((*stored + kSince1970) * 1000.0)).toLocalTime();
}

QIcon smartSwatch(TrackColor c) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const auto rgb = TrackColors::rgb8(c);
    p.setBrush(QColor(rgb[0], rgb[1], rgb[2]));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 10, 10));
    return QIcon(pixmap);
}

QComboBox* smartPicker(int width, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setFixedWidth(width);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// One condition

SmartRuleRow::SmartRuleRow(SmartPlaylistEditor& editor, std::string ruleID, QWidget* parent)
    : QWidget(parent), editor_(editor), ruleID_(std::move(ruleID)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    field_ = smartPicker(fieldWidth, this);
    for (SmartRule::Field f : SmartRule::allFields) field_->addItem(ui("field." + std::string(SmartRule::name(f))));
    op_ = smartPicker(opWidth, this);
    value_ = new QWidget(this);
    auto* valueRow = new QHBoxLayout(value_);
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->setSpacing(6);
    remove_ = new QToolButton(this);
    remove_->setText(QStringLiteral("\u2296"));
    remove_->setAutoRaise(true);
    remove_->setFont(Theme::font(15));
    remove_->setToolTip(ui("smart.removeCondition"));
    row->addWidget(field_);
    row->addWidget(op_);
    row->addWidget(value_);
    row->addStretch(1);
    row->addWidget(remove_);

    if (const SmartRule* r = rule()) {
        const auto at = std::find(SmartRule::allFields.begin(), SmartRule::allFields.end(), r->field);
        field_->setCurrentIndex(int(at - SmartRule::allFields.begin()));
    }
    fillOperators();
    buildValue();
    connect(field_, &QComboBox::activated, this, [this](int i) {
        SmartRule* r = rule();
        if (!r || i < 0 || size_t(i) >= SmartRule::allFields.size()) return;
        SmartPlaylistEditor::setField(*r, SmartRule::allFields[size_t(i)]);
        fillOperators();
        buildValue();
    });
    connect(op_, &QComboBox::activated, this, [this](int i) {
        SmartRule* r = rule();
        if (!r) return;
        const auto ops = SmartRule::available(SmartRule::kind(r->field));
        if (i < 0 || size_t(i) >= ops.size()) return;
        r->op = ops[size_t(i)];
        buildValue();
    });
    connect(remove_, &QToolButton::clicked, this, [this] { emit removeRequested(ruleID_); });
}

void SmartRuleRow::fillOperators() {
    const SmartRule* r = rule();
    if (!r) return;
    op_->clear();
    const auto ops = SmartRule::available(SmartRule::kind(r->field));
    for (SmartRule::Op o : ops) op_->addItem(ui("op." + std::string(SmartRule::name(o))));
    const auto at = std::find(ops.begin(), ops.end(), r->op);
    op_->setCurrentIndex(at == ops.end() ? -1 : int(at - ops.begin()));
}

QLineEdit* SmartRuleRow::numberEditor(double SmartRule::*value, int width) {
    auto* field = new QLineEdit(value_);
    field->setFixedWidth(width);
    if (const SmartRule* r = rule()) field->setText(smartNumberText(r->*value));
    // Text that reads as a number takes effect at once; other text leaves the value as it was
    // and is put right when editing ends.
    connect(field, &QLineEdit::textEdited, this, [this, value](const QString& text) {
        bool ok = false;
        const double v = QLocale().toDouble(text.trimmed(), &ok);
        if (SmartRule* r = rule(); r && ok && std::isfinite(v)) r->*value = v;
    });
    connect(field, &QLineEdit::editingFinished, this, [this, field, value] {
        if (const SmartRule* r = rule()) field->setText(smartNumberText(r->*value));
    });
    return field;
}

QDateEdit* SmartRuleRow::dateEditor(std::optional<double> SmartRule::*value) {
    auto* picker = new QDateEdit(value_);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // Without a stored date the picker shows today; the rule takes a date only when one is picked.
    const SmartRule* r = rule();
    const auto shown = r ? smartDateTime(r->*value) : std::nullopt;
    picker->setDate((shown ? *shown : QDateTime::currentDateTime()).date());
    connect(picker, &QDateEdit::dateChanged, this, [this, value](QDate day) {
        SmartRule* r = rule();
        if (!r || !day.isValid()) return;
        // The picked day keeps the time of day of the date shown before.
        const auto before = smartDateTime(r->*value);
        const QTime time = (before ? *before : QDateTime::currentDateTime()).time();
        const QDateTime at(day, time);
        r->*value = double(at.toMSecsSinceEpoch()) / 1000.0 - kSince1970;
    });
    return picker;
}

void SmartRuleRow::buildValue() {
    const SmartRule* r = rule();
    if (!r) return;
    for (QWidget* w : value_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        w->hide();
        w->deleteLater();
    }
    text_ = nullptr;
    numbers_ = {};
    dates_ = {};
    unit_ = colour_ = tag_ = nullptr;
    to_ = seconds_ = nullptr;
    auto* row = static_cast<QHBoxLayout*>(value_->layout());
    auto to = [&] {
        to_ = new QLabel(ui("smart.to"), value_);
        row->addWidget(to_);
    };
    const SmartValueEditor shown = SmartPlaylistEditor::valueEditor(*r);
    using Kind = SmartValueEditor::Kind;
    switch (shown.kind) {
    case Kind::text:
        text_ = new QLineEdit(QString::fromStdString(r->text), value_);
        text_->setFixedWidth(180);
        connect(text_, &QLineEdit::textEdited, this, [this](const QString& t) {
            if (SmartRule* rr = rule()) rr->text = t.toStdString();
        });
        row->addWidget(text_);
        break;
    case Kind::number:
        numbers_[0] = numberEditor(&SmartRule::number, 70);
        row->addWidget(numbers_[0]);
        if (shown.second) {
            to();
            numbers_[1] = numberEditor(&SmartRule::number2, 70);
            row->addWidget(numbers_[1]);
        }
        if (shown.seconds) {
            seconds_ = new QLabel(ui("smart.seconds"), value_);
            QPalette p = seconds_->palette();
            p.setColor(QPalette::WindowText, Theme::muted());
            seconds_->setPalette(p);
            row->addWidget(seconds_);
        }
        break;
    case Kind::lastCount:
        numbers_[0] = numberEditor(&SmartRule::number, 60);
        row->addWidget(numbers_[0]);
        unit_ = smartPicker(100, value_);
        unit_->addItem(ui("smart.days"));
        unit_->addItem(ui("smart.months"));
        unit_->setCurrentIndex(r->unit == SmartRule::Unit::months ? 1 : 0);
        connect(unit_, &QComboBox::activated, this, [this](int i) {
            if (SmartRule* rr = rule()) rr->unit = i == 1 ? SmartRule::Unit::months : SmartRule::Unit::days;
        });
        row->addWidget(unit_);
        break;
    case Kind::date:
        dates_[0] = dateEditor(&SmartRule::date);
        row->addWidget(dates_[0]);
        if (shown.second) {
            to();
            dates_[1] = dateEditor(&SmartRule::date2);
            row->addWidget(dates_[1]);
        }
        break;
    case Kind::color: {
        colour_ = smartPicker(120, value_);
        for (size_t i = 0; i < SmartPlaylistEditor::colourKeys.size(); ++i) {
            const QString label = ui(SmartPlaylistEditor::colourKeys[i]);
            if (auto c = TrackColors::fromNumber(int64_t(i))) colour_->addItem(smartSwatch(*c), label);
            else colour_->addItem(label);
        }
        const auto choice = SmartPlaylistEditor::colourChoice(r->number);
        colour_->setCurrentIndex(choice ? *choice : -1);
        connect(colour_, &QComboBox::activated, this, [this](int i) {
            if (SmartRule* rr = rule(); rr && i >= 0) rr->number = double(i);
        });
        row->addWidget(colour_);
        break;
    }
    case Kind::tag: {
        tag_ = smartPicker(180, value_);
        for (const auto& c : editor_.tagChoices) tag_->addItem(QString::fromStdString(c.label));
        const auto choice = SmartPlaylistEditor::tagChoice(editor_.tagChoices, r->text);
        tag_->setCurrentIndex(choice ? int(*choice) : -1);
        connect(tag_, &QComboBox::activated, this, [this](int i) {
            SmartRule* rr = rule();
            if (rr && i >= 0 && size_t(i) < editor_.tagChoices.size()) rr->text = editor_.tagChoices[size_t(i)].id;
        });
        row->addWidget(tag_);
        break;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// The sheet

SmartPlaylistDialog::SmartPlaylistDialog(SmartPlaylistEditor editor, QWidget* parent)
    : QDialog(parent), editor_(std::move(editor)) {
    setWindowTitle(ui(editor_.titleKey()));
    setMinimumWidth(leastWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(10);

    title_ = new QLabel(ui(editor_.titleKey()), this);
    title_->setFont(Theme::font(15, QFont::Bold));
    outer->addWidget(title_);

    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(6);
    nameRow->addWidget(new QLabel(ui("smart.listName"), this));
    name_ = new QLineEdit(QString::fromStdString(editor_.name), this);
    name_->setPlaceholderText(ui("playlist.untitled"));
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { editor_.name = t.toStdString(); });
    nameRow->addWidget(name_, 1);
    outer->addLayout(nameRow);

    auto* matchRow = new QHBoxLayout();
    matchRow->setSpacing(12);
    matchRow->addWidget(new QLabel(ui("smart.match"), this));
    all_ = new QRadioButton(ui("smart.matchAll"), this);
    any_ = new QRadioButton(ui("smart.matchAny"), this);
    auto* group = new QButtonGroup(this);
    group->addButton(all_);
    group->addButton(any_);
    (editor_.smart.matchAll ? all_ : any_)->setChecked(true);
    connect(all_, &QRadioButton::toggled, this, [this](bool on) { editor_.smart.matchAll = on; });
    matchRow->addWidget(all_);
    matchRow->addWidget(any_);
    matchRow->addStretch(1);
    outer->addLayout(matchRow);

    rules_ = new QVBoxLayout();
    rules_->setSpacing(10);
    outer->addLayout(rules_);
    for (const SmartRule& r : editor_.smart.rules) addRow(r.id);

    add_ = new QPushButton(QStringLiteral("+  ") + ui("smart.addCondition"), this);
    connect(add_, &QPushButton::clicked, this, [this] {
        addRow(editor_.addCondition().id);
        updateOK();
    });
    auto* addRowLayout = new QHBoxLayout();
    addRowLayout->addWidget(add_);
    addRowLayout->addStretch(1);
    outer->addLayout(addRowLayout);

    // Cancel, then OK at the trailing edge, whatever order the style's button boxes use.
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    buttons->addStretch(1);
    cancel_ = new QPushButton(ui("common.cancel"), this);
    cancel_->setAutoDefault(false);
    ok_ = new QPushButton(ui("common.ok"), this);
    ok_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (editor_.canConfirm()) accept();
    });
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);
    outer->addLayout(buttons);
    updateOK();
}

std::vector<SmartRuleRow*> SmartPlaylistDialog::rows() const {
    std::vector<SmartRuleRow*> out;
    for (int i = 0; i < rules_->count(); ++i)
        if (auto* row = qobject_cast<SmartRuleRow*>(rules_->itemAt(i)->widget())) out.push_back(row);
    return out;
}

void SmartPlaylistDialog::addRow(const std::string& ruleID) {
    auto* row = new SmartRuleRow(editor_, ruleID, this);
    connect(row, &SmartRuleRow::removeRequested, this, [this, row](const std::string& id) {
        editor_.removeCondition(id);
        rules_->removeWidget(row);
        row->hide();
        row->deleteLater();  // the row's own button is still delivering its click
        updateOK();
        adjustSize();
    });
    rules_->addWidget(row);
}

void SmartPlaylistDialog::updateOK() { ok_->setEnabled(editor_.canConfirm()); }

}  // namespace sorvane
