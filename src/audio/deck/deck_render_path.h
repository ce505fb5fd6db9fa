#pragma once
// Pieces of the deck's per-block render path that sit around the plain track read: the colour
// filter, the key-lock decision and the stretcher hand-off, and the metronome's beat clicks.
// Render thread only; nothing here allocates.
#include "audio/deck/deck_voice.h"

namespace sorvane {

struct DeckRenderPath {
    static constexpr double colorDeadZone = 0.02;
    static constexpr double colorSmoothing = 0.4;

    // Once per block: smooths the colour knob and, when it moved, designs the colour filter
    // (low-pass 20 kHz down to 150 Hz left of centre, high-pass 30 Hz up to 9 kHz right of it).
    static void updateColorFX(DeckVoice& v);
    // One sample pair through the colour effect (nothing at the centre or when bypassed).
    static void colorFX(DeckVoice& v, float& l, float& r);
    // The cutoff of the colour filter for a smoothed knob value; 0 in the dead zone.
    static double colorCutoff(double knob, double sampleRate);

    // The semitone ratio of the key shift, and that ratio as the stretcher takes it.
    static double keyRatio(const DeckVoice& v);
    static double stretchPitch(const DeckVoice& v);
    // Whether this block reads through the stretcher: forward play at full speed with key lock
    // or a key shift, not scratched, ramped or braking, and a track long enough for its grains.
    static bool stretchWanted(const DeckVoice& v, double rate);
    // The next output frame of the stretcher at the play head, at the block's stretch pitch; with
    // the split also its send frame (`sl`, `sr`). `stems` and `fx` are the mixing sources, if any.
    static void stretchedFrame(DeckVoice& v, double pitch, float& l, float& r, bool split = false,
                               float* sl = nullptr, float* sr = nullptr, const StemSource* stems = nullptr,
                               const StemSource* fx = nullptr);

    // Whether the metronome has anything to do: on, or a click still sounding.
    static bool clickSounds(const DeckVoice& v) { return v.metronome.level >= 1 || v.metronome.active(); }
    // Starts a click for each beat the play head crosses in this frame (before it moves), and
    // returns the click's next sample.
    static float clickFrame(DeckVoice& v, double rate);
    // Whether beat k is the first of its bar.
    static bool isDownbeat(const DeckVoice& v, int64_t k);
};

}  // namespace sorvane
