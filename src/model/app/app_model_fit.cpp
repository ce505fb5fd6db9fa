// Browser fitting: the tools area gives way step by step so the track browser stays visible in a
// short window. And the players of the EXPORT screen follow its layout.
#include <QPointer>

#include <cmath>

#include "model/app/app_mode.h"
#include "model/app/app_model.h"
#include "model/app/export_screen_state.h"
#include "platform/defaults.h"

namespace sorvane {

namespace {
constexpr double kBottomMargin = 8, kMinBrowser = 140, kMinCappedTools = 110, kSpare = 20, kReserve = 10,
                 kRoomToStepBack = 170, kAssumedGain = 60, kRecheckDelay = 0.2;
}

void AppModel::setFitLevel(int level) {
    if (level == fitLevel_) return;
    fitLevel_ = level;
    ++fitChanges_;
    emit changed();
}

void AppModel::fitBrowser(const Frame& f) {
    if (!(windowHeight_ > 0) || !(f.height > 0)) return;
    lastBrowserFrame_ = f;
    const int startLevel = fitLevel_;
    if (gainPending_ && *gainPending_ == fitLevel_ && f.height != heightBeforeStep_) {
        stepGain_[fitLevel_] = std::max(f.height - heightBeforeStep_, 0.0);
        gainPending_.reset();
    }
    const double overflow = f.maxY() - (windowHeight_ - kBottomMargin);
    const double need = std::max(overflow, kMinBrowser - f.height);
    auto cap = [this](double value) {
        if (toolsMaxHeight_ != value) {
            toolsMaxHeight_ = value;
            emit changed();
        }
    };
    if (fitLevel_ == 3) {
        const double current = toolsMaxHeight_.value_or(toolsHeight_);
        if (need > 1) {
            cap(std::max(std::floor(current - need), kMinCappedTools));
        } else if (overflow <= 1 && f.height - kMinBrowser > kSpare) {
            const double candidate = std::floor(current + (f.height - kMinBrowser) - kReserve);
            if (toolsHeight_ <= candidate) {
                if (toolsMaxHeight_) {
                    toolsMaxHeight_.reset();
                    emit changed();
                }
                setFitLevel(2);
            } else {
                cap(candidate);
            }
        }
    } else if (need > 1) {
        setFitLevel(fitLevel_ == 0 && !samplerShown_ ? 2 : fitLevel_ + 1);
        if (fitLevel_ == 3) cap(std::max(std::floor(toolsHeight_ - need), kMinCappedTools));
    } else if (fitLevel_ >= 1 && overflow <= 1) {
        auto gain = stepGain_.find(fitLevel_);
        const double room = f.height - (gain != stepGain_.end() ? gain->second : kAssumedGain);
        if (room > kRoomToStepBack) setFitLevel(fitLevel_ - 1);
    }
    if (fitLevel_ > startLevel) {
        heightBeforeStep_ = f.height;
        gainPending_ = fitLevel_;
        // A rise is always looked at again shortly, with the newest frame.
        if (!fitRecheckPending_) {
            fitRecheckPending_ = true;
            QPointer<AppModel> self(this);
            clock_->after(kRecheckDelay, this, [self] {
                if (!self) return;
                self->fitRecheckPending_ = false;
                self->fitBrowser(self->lastBrowserFrame_);
            });
        }
    }
}

void AppModel::exportLayoutPlayers() {
    if (modeState_->mode() != AppMode::exportMode) return;
    const ExportLayout layout = exportScreen_->layout();
    const auto action = layout == ExportLayout::twoPlayer || layout == ExportLayout::dualPlayer
                            ? ExportSyncKeep::LayoutAction::restoreSync
                            : ExportSyncKeep::LayoutAction::pauseOthers;
    // Master tempo of players 1 and 2: their kept choice, or off.
    for (int deck = 1; deck <= 2; ++deck)
        if (auto on = MasterTempoKeep::exportLayout(action, deck, defaults_))
            engine_->send(EngineCommand::deckBool(CommandKind::keyLock, deck, *on));
    if (action == ExportSyncKeep::LayoutAction::restoreSync) {
        for (int deck = 1; deck <= 2; ++deck) {
            const bool kept = ExportSyncKeep::saved(deck, defaults_);
            if (kept != engine_->snapshot(deck).synced)
                engine_->send(EngineCommand::deckBool(CommandKind::setSync, deck, kept));
        }
        return;
    }
    for (int deck = 2; deck <= int(decks().size()); ++deck)
        if (engine_->snapshot(deck).playing) engine_->send(EngineCommand::deckOnly(CommandKind::playPause, deck));
}

}  // namespace sorvane
