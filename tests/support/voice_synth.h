#pragma once
// A singing-like voice for vocal tests: a glottal harmonic series shaped by vowel formants, with
// note glides, vibrato and rests, the kind of voice the vocal detectors are built to find.
#include <cstdint>
#include <vector>

namespace sorvane::test {

// Mono, peak about `amplitude`; deterministic for a seed.
std::vector<float> sungVoice(double seconds, double rate, uint32_t seed = 1, double amplitude = 0.5);

// A speaking-like voice of a different make: a glottal pulse train through three resonators whose
// formants move from syllable to syllable, noise consonants between the vowels, falling
// intonation over phrases and pauses between them. Mono, peak about `amplitude`.
std::vector<float> spokenVoice(double seconds, double rate, uint32_t seed = 1, double amplitude = 0.5);

// A simple backing of kick, hats, bass and held chords at a tempo (no voice), peak about `amplitude`.
std::vector<float> backingTrack(double seconds, double rate, double bpm = 124, uint32_t seed = 1,
                                double amplitude = 0.5);

}  // namespace sorvane::test
