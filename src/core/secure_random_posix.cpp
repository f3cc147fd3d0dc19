/*
 * Fills one 32-bit value from getrandom. It retries only when a signal interrupts the call and
 * throws on any other error or on a short read.
 */
#include "core/secure_random.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace pelorin {

std::uint32_t SecureRandom32() {
    std::uint32_t value = 0;
    for (;;) {
        const ssize_t got = getrandom(&value, sizeof value, 0);
        if (got == static_cast<ssize_t>(sizeof value)) return value;
        if (got < 0 && errno == EINTR) continue;
        throw std::runtime_error("the system's random source failed");
    }
}

}  // namespace pelorin
