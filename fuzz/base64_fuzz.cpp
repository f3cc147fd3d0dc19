// The codec both ways: any bytes encode to text that decodes back to them, and any text
// decodes without reading or writing out of bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "protocol/base64_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto length = static_cast<std::uint32_t>(size);
    pelorin::Base64Codec encoder;
    encoder.Encode(data, length);
    pelorin::Base64Codec decoder;
    decoder.Decode(encoder.GetText(), encoder.TextLength());
    if (decoder.BinaryLength() != length ||
        (size > 0 && std::memcmp(decoder.GetBinary(), data, size) != 0)) {
        std::abort();
    }
    pelorin::Base64Codec text;
    text.Decode(reinterpret_cast<const char*>(data), length);
    return 0;
}
