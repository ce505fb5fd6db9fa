#pragma once
// Synthetic test material, made in memory: clicks at a tempo, sines, chords, noise, and a WAV
// writer to put them on disk for decoder tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::test {

struct Stereo {
    std::vector<float> left, right;
    double sampleRate = 44100;
    size_t frames() const { return left.size(); }
};

// Mono signal helpers.
std::vector<float> silence(double seconds, double rate);
std::vector<float> sine(double hz, double seconds, double rate, double amplitude = 0.5, double phase = 0);
std::vector<float> whiteNoise(double seconds, double rate, double amplitude = 0.5, uint32_t seed = 1);

struct ClickOptions {
    double bpm = 120;
    double seconds = 30;
    double rate = 44100;
    double firstBeat = 0.0;       // seconds of the first click
    double clickSeconds = 0.01;   // each click's length
    double clickHz = 1000;        // 0 gives a noise burst
    double amplitude = 0.8;
    int accentEvery = 0;          // > 0: every Nth beat (from the first) is louder and low
    double accentHz = 60;
};
// A decaying click on every beat.
std::vector<float> clickTrack(const ClickOptions& options);

// Frequency of a MIDI note (69 = A4 = 440 Hz).
double midiHz(double note);
// A held chord of MIDI notes, each a sine with a few harmonics.
std::vector<float> chord(const std::vector<int>& midiNotes, double seconds, double rate, double amplitude = 0.3);
// Major (minor = false) or minor triads cycling I-IV-V-I (i-iv-v-i) in the key of `tonic`
// (pitch class 0 = C), each chord `chordSeconds` long, with the tonic in the bass.
std::vector<float> progression(int tonicPitchClass, bool minor, double seconds, double rate, double chordSeconds = 2.0);

void mixInto(std::vector<float>& dst, const std::vector<float>& src, double gain = 1.0, size_t offset = 0);
Stereo toStereo(const std::vector<float>& mono, double rate);

// 16-bit PCM (bits = 16) or 32-bit float (bits = 32) WAV.
// `info` adds a LIST chunk of type INFO after the audio (tag id, text), as a recording has.
void writeWav(const std::filesystem::path& path, const Stereo& audio, int bits = 16,
              const std::vector<std::pair<std::string, std::string>>& info = {});

// A fresh folder under the system temp folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace sorvane::test
