#pragma once
// What the system knows per controller model that a profile may lack: the jog resolution and the
// handshake. Models are named by their model key, the normalised form of a profile or endpoint
// name ("HALVORN DJ KDC-FLX4" gives "KDCFLX4"); model-specific behaviour compares that key.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "midi/controller_session.h"

namespace sorvane {

struct ModelTraits {
    std::optional<int64_t> jogTicksPerRevolution;
    std::optional<ControllerHandshake> handshake;
    bool namesInferred = false;  // informational only
    bool operator==(const ModelTraits&) const = default;

    static std::string key(const std::string& profileName);
    // The model's row, directly or through one alias; none for an unknown model.
    static const ModelTraits* forProfile(const std::string& name);
    static const std::map<std::string, ModelTraits>& table();
    static const std::map<std::string, std::string>& aliases();
};

}  // namespace sorvane
