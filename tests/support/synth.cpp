#include "support/synth.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include <unistd.h>

namespace sorvane::test {

namespace {
constexpr double kTwoPi = 6.283185307179586;

size_t frameCount(double seconds, double rate) {
    double n = std::floor(seconds * rate);
    return n > 0 ? size_t(n) : 0;
}
}  // namespace

std::vector<float> silence(double seconds, double rate) { return std::vector<float>(frameCount(seconds, rate), 0.0f); }

std::vector<float> sine(double hz, double seconds, double rate, double amplitude, double phase) {
    std::vector<float> out(frameCount(seconds, rate));
    for (size_t i = 0; i < out.size(); ++i) out[i] = float(amplitude * std::sin(kTwoPi * hz * double(i) / rate + phase));
    return out;
}

std::vector<float> whiteNoise(double seconds, double rate, double amplitude, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<float> out(frameCount(seconds, rate));
    for (auto& s : out) s = float(amplitude * dist(gen));
    return out;
}

std::vector<float> clickTrack(const ClickOptions& o) {
    std::vector<float> out(frameCount(o.seconds, o.rate), 0.0f);
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    const double period = 60.0 / o.bpm;
    const size_t clickLen = frameCount(o.clickSeconds, o.rate);
    for (int beat = 0;; ++beat) {
        double t = o.firstBeat + beat * period;
        if (t >= o.seconds) break;
        bool accent = o.accentEvery > 0 && beat % o.accentEvery == 0;
        size_t start = size_t(std::llround(t * o.rate));
        size_t len = accent ? clickLen * 4 : clickLen;
        double hz = accent ? o.accentHz : o.clickHz;
        double amp = accent ? std::min(1.0, o.amplitude * 1.2) : o.amplitude;
        for (size_t i = 0; i < len && start + i < out.size(); ++i) {
            double env = std::exp(-5.0 * double(i) / double(len));
            double v = hz > 0 ? std::sin(kTwoPi * hz * double(i) / o.rate) : noise(gen);
            out[start + i] += float(amp * env * v);
        }
    }
    return out;
}

double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

std::vector<float> chord(const std::vector<int>& notes, double seconds, double rate, double amplitude) {
    std::vector<float> out(frameCount(seconds, rate), 0.0f);
    if (notes.empty()) return out;
    const double each = amplitude / double(notes.size());
    for (int n : notes) {
        double f = midiHz(n);
        for (size_t i = 0; i < out.size(); ++i) {
            double t = double(i) / rate;
            double v = std::sin(kTwoPi * f * t) + 0.5 * std::sin(kTwoPi * 2 * f * t) + 0.25 * std::sin(kTwoPi * 3 * f * t);
            out[i] += float(each * v / 1.75);
        }
    }
    return out;
}

std::vector<float> progression(int tonic, bool minor, double seconds, double rate, double chordSeconds) {
    const int third = minor ? 3 : 4;
    // I IV V I over a tonic bass; the V stays major in minor keys only through its own third.
    const int roots[4] = {0, 5, 7, 0};
    std::vector<float> out(frameCount(seconds, rate), 0.0f);
    size_t pos = 0;
    for (int i = 0; pos < out.size(); ++i) {
        int root = 48 + ((tonic + roots[i % 4]) % 12);
        std::vector<int> notes = {root, root + third, root + 7, 36 + tonic % 12};
        auto c = chord(notes, chordSeconds, rate);
        mixInto(out, c, 1.0, pos);
        pos += c.size();
        if (c.empty()) break;
    }
    return out;
}

void mixInto(std::vector<float>& dst, const std::vector<float>& src, double gain, size_t offset) {
    for (size_t i = 0; i < src.size() && offset + i < dst.size(); ++i) dst[offset + i] += float(src[i] * gain);
}

Stereo toStereo(const std::vector<float>& mono, double rate) { return Stereo{mono, mono, rate}; }

namespace {
void put16(std::ofstream& f, uint16_t v) { f.put(char(v & 0xff)); f.put(char(v >> 8)); }
void put32(std::ofstream& f, uint32_t v) { put16(f, uint16_t(v & 0xffff)); put16(f, uint16_t(v >> 16)); }
}  // namespace

void writeWav(const std::filesystem::path& path, const Stereo& a, int bits,
              const std::vector<std::pair<std::string, std::string>>& info) {
    std::ofstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot write " + path.string());
    const uint32_t frames = uint32_t(a.frames());
    const uint16_t bytesPer = uint16_t(bits / 8);
    const uint32_t dataBytes = frames * 2 * bytesPer;
    std::string list;
    if (!info.empty()) {
        std::string body = "INFO";
        for (const auto& [id, text] : info) {
            const std::string t = text + '\0';
            const uint32_t n = uint32_t(t.size());
            body += id.substr(0, 4);
            for (int k = 0; k < 4; ++k) body += char((n >> (8 * k)) & 0xFF);
            body += t;
            if (n % 2) body += '\0';
        }
        const uint32_t n = uint32_t(body.size());
        list = "LIST";
        for (int k = 0; k < 4; ++k) list += char((n >> (8 * k)) & 0xFF);
        list += body;
    }
    f.write("RIFF", 4); put32(f, 36 + dataBytes + uint32_t(list.size())); f.write("WAVE", 4);
    f.write("fmt ", 4); put32(f, 16); put16(f, bits == 32 ? 3 : 1); put16(f, 2);
    put32(f, uint32_t(a.sampleRate)); put32(f, uint32_t(a.sampleRate) * 2 * bytesPer);
    put16(f, uint16_t(2 * bytesPer)); put16(f, uint16_t(bits));
    f.write("data", 4); put32(f, dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        for (float s : {a.left[i], a.right[i]}) {
            if (bits == 32) {
                f.write(reinterpret_cast<const char*>(&s), 4);
            } else {
                double c = std::max(-1.0, std::min(1.0, double(s)));
                put16(f, uint16_t(int16_t(std::lrint(c * 32767.0))));
            }
        }
    }
    f.write(list.data(), std::streamsize(list.size()));
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sorvane-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace sorvane::test
