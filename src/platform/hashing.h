#pragma once
// Hashes and identifiers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvane {

std::array<uint8_t, 32> sha256(std::string_view bytes);
std::string sha256Hex(std::string_view bytes);  // 64 lower-case hex digits
// Lower-case hex of the first `count` bytes of a digest.
std::string hexPrefix(const std::array<uint8_t, 32>& digest, size_t count);

uint64_t fnv1a64(std::string_view bytes);
uint32_t fnv1a32(std::string_view bytes);

// Random version-4 UUID, 36 upper-case characters ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
std::string makeUUID();
// True for 36 characters of 8-4-4-4-12 hex digits (either case).
bool isUUID(std::string_view text);

}  // namespace sorvane
