// Dumps what the own vocal detector computes, for training and checking its network.
//   sorvane-vocal_features inputs IN.f32 OUT.f32        84 network inputs per 512-sample step
//   sorvane-vocal_features probabilities IN.f32 OUT.f32 one probability per step
// IN is raw little-endian 32-bit float mono at 11025 Hz; OUT is raw 32-bit floats.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "analysis/vocal_level_detector.h"

using sorvane::VocalLevelDetector;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: sorvane-vocal_features inputs|probabilities IN.f32 OUT.f32\n";
        return 2;
    }
    std::string mode = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[2] << "\n";
        return 1;
    }
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> signal(raw.size() / sizeof(float));
    std::copy(raw.begin(), raw.begin() + std::ptrdiff_t(signal.size() * sizeof(float)),
              reinterpret_cast<char*>(signal.data()));
    auto features = VocalLevelDetector::baseFeatures(signal, 11025);
    size_t frames = features.size() / VocalLevelDetector::featureCount;
    std::vector<float> out;
    if (mode == "inputs") {
        auto inputs = VocalLevelDetector::networkInputs(features, frames);
        out.assign(inputs.begin(), inputs.end());
    } else if (mode == "probabilities") {
        out = VocalLevelDetector::probabilities(features, frames);
    } else {
        std::cerr << "unknown mode " << mode << "\n";
        return 2;
    }
    std::ofstream o(argv[3], std::ios::binary);
    o.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size() * sizeof(float)));
    if (!o) {
        std::cerr << "cannot write " << argv[3] << "\n";
        return 1;
    }
    std::cerr << frames << " frames\n";
    return 0;
}
