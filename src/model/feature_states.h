#pragma once
// The part of the sampler model the shell already reaches: its panel switch and the sequencer's
// modes. The sampler's panels grow around it.
#include <QObject>

namespace sorvane {

class Defaults;

class Wave4State : public QObject {
    Q_OBJECT
public:
    explicit Wave4State(Defaults& defaults, QObject* parent = nullptr);
    bool samplerShown() const { return samplerShown_; }
    void setSamplerShown(bool shown);  // stored under "samplerShown"
    bool muteMode() const { return muteMode_; }
    bool eraseMode() const { return eraseMode_; }
    void setMuteMode(bool on);
    void setEraseMode(bool on);

signals:
    void changed();

private:
    Defaults& defaults_;
    bool samplerShown_ = false, muteMode_ = false, eraseMode_ = false;
};

}  // namespace sorvane
