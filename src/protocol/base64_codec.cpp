/*
 * Converts between bytes and Base64 text, using two buffers the codec owns. Encode copies the
 * input into the binary buffer, then writes four characters for each group of up to three bytes.
 * Decode copies the text without white space, turns each group of four characters into three
 * bytes, and sets the binary length to the whole bytes that the data characters carry. Every
 * conversion first resizes and zeroes the buffer it fills, through Reserve.
 */
#include "protocol/base64_codec.h"

#include <array>
#include <cstring>

namespace pelorin {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Both markers lie outside 0 to 63, so neither can be taken for a sextet value.
constexpr std::uint8_t kNotBase64 = 254;
constexpr std::uint8_t kPad = 255;

// Built on first use, once for the whole process (thread-safe static initialisation).
// A character with its top bit set decodes like the same character without it.
const std::array<std::uint8_t, 256>& DecodeTable() {
    // Each alphabet character is entered at its own byte and at that byte plus 128. Every other
    // byte keeps kNotBase64.
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        t.fill(kNotBase64);
        for (std::uint8_t v = 0; v < 64; ++v) {
            const auto c = static_cast<std::uint8_t>(kAlphabet[v]);
            t[c] = v;
            t[c + 128] = v;
        }
        t['='] = kPad;
        t['=' + 128] = kPad;
        return t;
    }();
    return table;
}

// Sizes an owned buffer in steps of kBufferStep, strictly above the request; the content is lost.
template <typename T>
void Reserve(std::unique_ptr<T[]>& data, std::uint32_t& capacity, std::uint32_t& length,
             std::uint32_t n) {
    // A buffer is only replaced when too small. n = 10 gives 4096, and n = 4096 gives 8192,
    // because the capacity is always strictly above n.
    if (capacity < n) {
        data.reset();
        capacity = (n / Base64Codec::kBufferStep + 1) * Base64Codec::kBufferStep;
        data = std::make_unique<T[]>(capacity);
    }
    // Zeroed on every call, reused or not, so the byte after the last one written is a NUL.
    if (data) std::memset(data.get(), 0, capacity);
    length = 0;
}

}  // namespace

Base64Codec::~Base64Codec() = default;

void Base64Codec::EncodeString(const char* s) {
    if (s != nullptr) Encode(s, static_cast<std::uint32_t>(std::strlen(s)));
}

void Base64Codec::Encode(const void* data, std::uint32_t length) {
    SetBinary(data, length);
    // Example: 5 bytes reserve 10, rounded up to 4096, and yield 8 characters.
    ReserveText(2 * length);
    std::uint32_t pos = 0;
    while (length - pos >= 3) {
        Group group;
        std::memcpy(group.value, binaryData.get() + pos, 3);
        group.count = 3;
        EncodeGroup(group, textData.get() + textLength);
        textLength += 4;
        pos += 3;
    }
    // A tail of 1 or 2 bytes still gives a whole 4-character group; 5 bytes end in one "=".
    if (pos < length) {
        Group group;
        group.count = static_cast<std::uint8_t>(length - pos);
        std::memcpy(group.value, binaryData.get() + pos, group.count);
        EncodeGroup(group, textData.get() + textLength);
        textLength += 4;
    }
}

void Base64Codec::DecodeString(const char* s) {
    if (s != nullptr) Decode(s, static_cast<std::uint32_t>(std::strlen(s)));
}

void Base64Codec::Decode(const char* text, std::uint32_t length) {
    const auto& table = DecodeTable();
    SetTextFiltered(text, length);
    // Sized by the unfiltered length; each 4-character group writes 3 bytes.
    ReserveBinary(length);

    std::uint32_t written = 0;
    std::uint32_t realBytes = 0;
    for (std::uint32_t pos = 0; pos < textLength; pos += 4) {
        // Only the last group can be short, when the filtered text is not a multiple of 4.
        const std::uint32_t present = textLength - pos < 4 ? textLength - pos : 4;
        // A whole group takes a pad in its first two places at its table value; a short
        // tail reads a pad as 0 wherever it stands.
        const std::uint32_t firstZeroedPad = present < 4 ? 0 : 2;
        Group group;
        bool padSeen = false;
        std::uint32_t dataChars = 0;
        for (std::uint32_t i = 0; i < present; ++i) {
            std::uint8_t v = table[static_cast<std::uint8_t>(textData[pos + i])];
            // Example: in "TWE=" the pad at index 3 reads as 0 and stops the count of data
            // characters. In a whole group, a pad at index 0 or 1 keeps its table value and counts
            // as data.
            if (v == kPad && i >= firstZeroedPad) {
                v = 0;
                padSeen = true;
            } else if (!padSeen) {
                ++dataChars;
            }
            group.value[i] = v;
        }
        group.count = static_cast<std::uint8_t>(present);
        DecodeGroup(group, binaryData.get() + written);
        // Advances by 3 even for a short group; binaryLength, not `written`, tells how many bytes
        // count.
        written += 3;
        // n characters of data carry floor(6n / 8) whole bytes.
        realBytes += dataChars * 6 / 8;
    }
    binaryLength = realBytes;
}

const std::uint8_t* Base64Codec::GetBinary() const {
    // Before any conversion the caller still gets a readable pointer to one zero byte.
    static const std::uint8_t empty[1] = {0};
    return binaryData ? binaryData.get() : empty;
}

const char* Base64Codec::GetText() const {
    // Before any conversion the caller gets an empty string rather than null.
    return textData ? textData.get() : "";
}

void Base64Codec::ReserveText(std::uint32_t n) {
    Reserve(textData, textCapacity, textLength, n);
}

void Base64Codec::ReserveBinary(std::uint32_t n) {
    Reserve(binaryData, binaryCapacity, binaryLength, n);
}

void Base64Codec::SetTextFiltered(const char* text, std::uint32_t length) {
    ReserveText(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        // Only bytes IsSpace accepts are dropped. Any other character outside the alphabet stays
        // and decodes as its table value.
        if (!IsSpace(static_cast<std::uint8_t>(text[i]))) textData[textLength++] = text[i];
    }
}

void Base64Codec::SetBinary(const void* data, std::uint32_t length) {
    ReserveBinary(length);
    if (length > 0) std::memcpy(binaryData.get(), data, length);
    binaryLength = length;
}

void Base64Codec::EncodeGroup(const Group& group, char* out) const {
    std::uint8_t sextets[4];
    SplitTriple(group.value, sextets);
    for (int i = 0; i < 4; ++i) out[i] = kAlphabet[sextets[i]];
    // The bytes a short group lacks are zero from Group's defaults. Their sextets are then
    // overwritten: two for one byte, one for two bytes.
    if (group.count == 1) out[2] = '=';
    if (group.count <= 2) out[3] = '=';
}

void Base64Codec::DecodeGroup(const Group& group, std::uint8_t* out) const {
    JoinQuad(group.value, out);
}

void Base64Codec::SplitTriple(const std::uint8_t* in, std::uint8_t* sextets) const {
    // The three bytes' 24 bits are cut into four 6-bit values, highest bits first.
    sextets[0] = static_cast<std::uint8_t>(in[0] >> 2);
    sextets[1] = static_cast<std::uint8_t>(((in[0] & 0x03) << 4) | (in[1] >> 4));
    sextets[2] = static_cast<std::uint8_t>(((in[1] & 0x0F) << 2) | (in[2] >> 6));
    sextets[3] = static_cast<std::uint8_t>(in[2] & 0x3F);
}

void Base64Codec::JoinQuad(const std::uint8_t* sextets, std::uint8_t* out) const {
    // The inverse of SplitTriple. The masks keep only the bits of each sextet that belong in the
    // output byte.
    out[0] = static_cast<std::uint8_t>((sextets[0] << 2) | ((sextets[1] & 0x30) >> 4));
    out[1] = static_cast<std::uint8_t>((sextets[1] << 4) | ((sextets[2] & 0x3C) >> 2));
    out[2] = static_cast<std::uint8_t>((sextets[2] << 6) | (sextets[3] & 0x3F));
}

bool Base64Codec::IsSpace(std::uint8_t byte) const {
    // Control bytes 7 through 13 and the space count as white space; no byte with its top bit set
    // does.
    return (byte >= 7 && byte <= 13) || byte == 32;
}

}  // namespace pelorin
