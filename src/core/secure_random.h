#pragma once

#include <cstdint>

namespace pelorin {

// One uniformly random value from the system's secure source (getrandom, BCryptGenRandom).
// Throws std::runtime_error when the source fails: a password must never come from a weaker one.
std::uint32_t SecureRandom32();

}  // namespace pelorin
