#pragma once
// One control message for a beat effect unit, a plain value carried inside an engine command.
#include <cstdint>
#include <type_traits>

namespace sorvane {

struct FxControl {
    enum class Kind : uint8_t {
        select, on, depth, beat, target, tapBPM, release, releaseBeat, releaseHold, param, paramOn,
        storeSnapshot, timeStep, selectMulti, snapshot
    };
    Kind kind = Kind::on;
    bool flag = false;    // on, releaseHold, paramOn; snapshot button 0
    bool flag1 = false;   // snapshot button 1
    bool saved = false;   // snapshot saved
    int32_t value = 0;    // raw effect, beat index, target, raw release, index, ticks
    int32_t beatIndex = 0;  // snapshot beat index
    float amount = 0;     // depth, parameter value, snapshot knob 0
    float amount1 = 0;    // snapshot knob 1
    double bpm = 0;       // tapped tempo

    static FxControl select(int raw) { return make(Kind::select, raw); }
    static FxControl setOn(bool b) { FxControl c = make(Kind::on, 0); c.flag = b; return c; }
    static FxControl depth(float x) { FxControl c = make(Kind::depth, 0); c.amount = x; return c; }
    static FxControl beat(int i) { return make(Kind::beat, i); }
    static FxControl target(int n) { return make(Kind::target, n); }
    static FxControl tapBPM(double x) { FxControl c = make(Kind::tapBPM, 0); c.bpm = x; return c; }
    static FxControl release(int raw) { return make(Kind::release, raw); }
    static FxControl releaseBeat(int i) { return make(Kind::releaseBeat, i); }
    static FxControl releaseHold(bool b) { FxControl c = make(Kind::releaseHold, 0); c.flag = b; return c; }
    static FxControl param(int index, float v) { FxControl c = make(Kind::param, index); c.amount = v; return c; }
    static FxControl paramOn(int index, bool on) { FxControl c = make(Kind::paramOn, index); c.flag = on; return c; }
    static FxControl timeStep(int ticks) { return make(Kind::timeStep, ticks); }
    static FxControl selectMulti(int raw) { return make(Kind::selectMulti, raw); }
    static FxControl snapshot() { return make(Kind::snapshot, 0); }
    static FxControl storeSnapshot(int raw, int32_t beatIndex, float p0, float p1, bool on0, bool on1, bool saved) {
        FxControl c = make(Kind::storeSnapshot, raw);
        c.beatIndex = beatIndex;
        c.amount = p0;
        c.amount1 = p1;
        c.flag = on0;
        c.flag1 = on1;
        c.saved = saved;
        return c;
    }

private:
    static FxControl make(Kind k, int32_t v) {
        FxControl c;
        c.kind = k;
        c.value = v;
        return c;
    }
};

static_assert(std::is_trivially_copyable_v<FxControl> && sizeof(FxControl) <= 32, "fits an engine command");

}  // namespace sorvane
