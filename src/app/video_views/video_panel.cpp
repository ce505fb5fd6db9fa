#include "app/video_views/video_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/fx_views/touch_fx_views.h"
#include "app/shell/probes.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"

namespace sorvane {

VideoPanel::VideoPanel(AppModel& model, QWidget* parent) : PanelWidget(parent) {
    setObjectName(QStringLiteral("videoPanel"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    for (TouchFxTarget t : kTouchFxTargets) {
        const size_t i = size_t(t);
        auto* col = new QVBoxLayout();
        col->setSpacing(4);
        auto* title = new QLabel(t == TouchFxTarget::master ? ui("video.touchFx.master")
                                                            : ui("video.touchFx.deck", {int64_t(i + 1)}),
                                 this);
        title->setFont(Theme::font(10, QFont::Bold));
        QPalette p = title->palette();
        p.setColor(QPalette::WindowText, Theme::muted());
        title->setPalette(p);
        col->addWidget(title);
        controls_[i] = new TouchFxControlView(model, t, this);
        col->addWidget(controls_[i]);
        pads_[i] = new TouchFxPad(model, t, this);
        pads_[i]->setFixedHeight(110);
        pads_[i]->changed = [this, i] { controls_[i]->refresh(); };
        col->addWidget(pads_[i]);
        row->addLayout(col, 1);
    }
    v->addLayout(row);
    settings_ = new TouchFxSettingsView(model, this);
    v->addWidget(settings_);
    ProbeRegistry::shared().contentProbe(QStringLiteral("video"), this, [] { return QString(); });
}

void VideoPanel::refresh() {
    for (auto* c : controls_) c->refresh();
    for (auto* p : pads_) p->update();
    settings_->refresh();
}

}  // namespace sorvane
