#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pelorin {

// Base64 of RFC 4648: standard alphabet, "=" padding, no line breaks.
// One object holds a binary and a text buffer; each conversion re-sizes and clears the
// buffer it fills, so the text buffer is always NUL-terminated.
class Base64Codec {
public:
    // The unit of conversion: up to 3 bytes (encoding) or 4 sextets (decoding).
    struct Group {
        std::uint8_t value[4] = {0, 0, 0, 0};
        std::uint8_t count = 0;
    };

    static constexpr std::uint32_t kBufferStep = 4096;

    Base64Codec() = default;
    Base64Codec(const Base64Codec&) = delete;
    Base64Codec& operator=(const Base64Codec&) = delete;

    virtual ~Base64Codec();
    virtual void EncodeString(const char* s);
    virtual void Encode(const void* data, std::uint32_t length);
    virtual void DecodeString(const char* s);
    virtual void Decode(const char* text, std::uint32_t length);
    virtual const std::uint8_t* GetBinary() const;
    virtual const char* GetText() const;
    virtual void ReserveText(std::uint32_t n);
    virtual void ReserveBinary(std::uint32_t n);
    virtual void SetTextFiltered(const char* text, std::uint32_t length);
    virtual void SetBinary(const void* data, std::uint32_t length);
    virtual void EncodeGroup(const Group& group, char* out) const;
    virtual void DecodeGroup(const Group& group, std::uint8_t* out) const;
    virtual void SplitTriple(const std::uint8_t* in, std::uint8_t* sextets) const;
    virtual void JoinQuad(const std::uint8_t* sextets, std::uint8_t* out) const;
    virtual bool IsSpace(std::uint8_t byte) const;

    std::uint32_t BinaryLength() const { return binaryLength; }
    std::uint32_t TextLength() const { return textLength; }
    std::uint32_t BinaryCapacity() const { return binaryCapacity; }
    std::uint32_t TextCapacity() const { return textCapacity; }

private:
    std::unique_ptr<std::uint8_t[]> binaryData;
    std::unique_ptr<char[]> textData;
    std::uint32_t binaryCapacity = 0;
    std::uint32_t textCapacity = 0;
    std::uint32_t binaryLength = 0;
    std::uint32_t textLength = 0;
};

}  // namespace pelorin
