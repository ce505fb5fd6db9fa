#pragma once
// The MIX POINT LINK panel's switch as the application model holds it, kept under
// "mixPointLinkShown". The link itself runs in the engine's decks; its panel comes later.
//
// Main thread.
namespace sorvane {

class Defaults;

class MixPointLinkModel {
public:
    explicit MixPointLinkModel(Defaults& defaults);
    bool shown() const { return shown_; }
    void setShown(bool shown);

private:
    Defaults& defaults_;
    bool shown_ = false;
};

}  // namespace sorvane
