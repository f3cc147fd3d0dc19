/*
 * Fills one 32-bit value from the system-preferred BCrypt generator, with no algorithm handle, and
 * throws on any negative status.
 */
#include "core/secure_random.h"

#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

namespace pelorin {

std::uint32_t SecureRandom32() {
    std::uint32_t value = 0;
    const NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value,
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) throw std::runtime_error("the system's random source failed");
    return value;
}

}  // namespace pelorin
