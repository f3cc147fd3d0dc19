/*
 * Checks Base64Codec through its public calls. Encoded and Decoded each run a fresh codec and turn
 * its text or binary buffer back into a std::string, while the other tests keep one codec to watch
 * state carry over between calls. The expectations pin down the encoder's padding, the growth of
 * both buffers in steps of 4096 and their zero fill. They also pin down a decoder that skips white
 * space, treats a character with its top bit set like the plain one, reads pads by their place in
 * the group and never rejects a character.
 */
#include "protocol/base64_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelorin {
namespace {

std::string Encoded(const std::string& bytes) {
    Base64Codec codec;
    codec.Encode(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Also checks that TextLength agrees with the NUL-terminated text, so the stored length and
    // the terminator stay in step; a mismatch fails the calling test.
    EXPECT_EQ(codec.TextLength(), std::string(codec.GetText()).size());
    return codec.GetText();
}

std::string Decoded(const std::string& text) {
    Base64Codec codec;
    codec.Decode(text.data(), static_cast<std::uint32_t>(text.size()));
    // Built from the pointer and BinaryLength rather than a terminator, since decoded bytes may
    // hold zeros: "AA==" decodes to a single 0 byte.
    return std::string(reinterpret_cast<const char*>(codec.GetBinary()), codec.BinaryLength());
}

// One reference pair, checked both ways: bytes must encode to text, and text must decode back to
// bytes.
struct Vector {
    std::string bytes;
    std::string text;
};

// RFC 4648 section 10, plus values with every bit pattern of the last group.
const std::vector<Vector> kVectors = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\x00", 1), "AA=="},
    {std::string("\xff\xfe\xfd", 3), "//79"},
    {std::string("\xfb\xef\xbe", 3), "++++"},
    {"\xa4\xa4\xa4\xe5", "pKSk5Q=="},  // Big5 bytes of two CJK characters
};

TEST(Base64Codec, EncodesAndDecodesTheReferenceVectors) {
    for (const auto& v : kVectors) {
        // Names the failing vector, since one test runs every pair in a loop.
        SCOPED_TRACE(v.text);
        EXPECT_EQ(Encoded(v.bytes), v.text);
        EXPECT_EQ(Decoded(v.text), v.bytes);
    }
}

// Three bytes make four characters. A tail of one byte gets two pads and a tail of two bytes gets
// one, so "abcd" is one whole group plus a one-byte tail: 4 + 4 = 8 characters.
TEST(Base64Codec, PaddingFollowsTheLengthOfTheLastGroup) {
    EXPECT_EQ(Encoded("a"), "YQ==");
    EXPECT_EQ(Encoded("ab"), "YWI=");
    EXPECT_EQ(Encoded("abc"), "YWJj");
    EXPECT_EQ(Encoded("abcd").size(), 8u);
}

// One codec is reused, so each EncodeString must replace the earlier text; a null pointer leaves
// the same empty text as an empty string.
TEST(Base64Codec, EncodeStringIgnoresNullAndEncodesText) {
    Base64Codec codec;
    codec.EncodeString(nullptr);
    EXPECT_STREQ(codec.GetText(), "");
    codec.EncodeString("AUSR");
    EXPECT_STREQ(codec.GetText(), "QVVTUg==");
    codec.EncodeString("");
    EXPECT_STREQ(codec.GetText(), "");
}

// A buffer whose capacity already covers the request is kept. Otherwise it grows to the smallest
// multiple of 4096 strictly above the request: 1 gives 4096, 4096 gives 8192 and 8193 gives 12288.
// A request of 0 allocates nothing, yet GetText and GetBinary still read as empty.
TEST(Base64Codec, BuffersGrowInStepsOf4096StrictlyAboveTheRequest) {
    Base64Codec fresh;
    EXPECT_EQ(fresh.TextCapacity(), 0u);
    fresh.ReserveText(0);
    EXPECT_EQ(fresh.TextCapacity(), 0u) << "a request for 0 bytes allocates nothing";
    EXPECT_STREQ(fresh.GetText(), "");
    EXPECT_EQ(fresh.GetBinary()[0], 0);

    Base64Codec codec;
    const std::string bytes(2048, 'x');
    codec.Encode(bytes.data(), 2048);  // needs ReserveText(4096)
    EXPECT_EQ(codec.TextCapacity(), 8192u);
    EXPECT_EQ(codec.BinaryCapacity(), 4096u);
    codec.ReserveText(4096);
    EXPECT_EQ(codec.TextCapacity(), 8192u) << "a large enough buffer is kept";
    codec.ReserveText(8192);
    EXPECT_EQ(codec.TextCapacity(), 8192u) << "a capacity equal to the request is not enlarged";
    codec.ReserveText(8193);
    EXPECT_EQ(codec.TextCapacity(), 12288u);

    Base64Codec small;
    small.ReserveBinary(1);
    EXPECT_EQ(small.BinaryCapacity(), 4096u);
    small.ReserveBinary(4095);
    EXPECT_EQ(small.BinaryCapacity(), 4096u);
    small.ReserveBinary(4096);
    EXPECT_EQ(small.BinaryCapacity(), 4096u);
    small.ReserveBinary(4097);
    EXPECT_EQ(small.BinaryCapacity(), 8192u);
}

// A reserve call zero-fills the whole capacity, not just the part requested, and resets TextLength
// even when the capacity is kept. This keeps a shorter result terminated after a longer one.
TEST(Base64Codec, SizingZeroFillsTheWholeBufferAndClearsTheLength) {
    Base64Codec codec;
    codec.EncodeString("foobar");
    ASSERT_EQ(codec.TextLength(), 8u);
    codec.ReserveText(10);
    EXPECT_EQ(codec.TextLength(), 0u);
    for (std::uint32_t i = 0; i < codec.TextCapacity(); ++i) ASSERT_EQ(codec.GetText()[i], 0) << i;

    // A shorter result after a longer one leaves no trace of the first.
    codec.EncodeString("foobarfoobar");
    // "foobarfoobar" leaves 16 characters, so "f" must come back as "Zg==" followed by zeros, with
    // nothing of the longer text after it.
    codec.EncodeString("f");
    EXPECT_STREQ(codec.GetText(), "Zg==");
}

// White space is dropped before grouping, so characters split by it, pads included, still join
// into the same groups.
TEST(Base64Codec, DecodingSkipsWhiteSpaceAnywhere) {
    EXPECT_EQ(Decoded("\tZm\n9v\rYm\vFy\f\a\b "), "foobar");
    EXPECT_EQ(Decoded(" Z g = = "), "f");
}

TEST(Base64Codec, OnlyBel7ToCr13AndSpaceAreWhiteSpace) {
    Base64Codec codec;
    // Covers all 256 byte values, so any byte outside 7..13 and 32 that became white space would
    // fail here as well.
    for (int b = 0; b < 256; ++b) {
        const bool expected = (b >= 7 && b <= 13) || b == 32;
        EXPECT_EQ(codec.IsSpace(static_cast<std::uint8_t>(b)), expected) << b;
    }
}

TEST(Base64Codec, ZgPadPadWritesTheLetterFAndTwoZeroBytes) {
    Base64Codec codec;
    // The group is written whole, as three bytes with the pads giving zero bits, while
    // BinaryLength counts only the one real byte; readers must go by the length, not by the zeros.
    codec.DecodeString("Zg==");
    EXPECT_EQ(codec.GetBinary()[0], 0x66);
    EXPECT_EQ(codec.GetBinary()[1], 0);
    EXPECT_EQ(codec.GetBinary()[2], 0);
    EXPECT_EQ(codec.BinaryLength(), 1u) << "only the bytes the characters really encode count";
}

TEST(Base64Codec, TopBitCharactersDecodeLikeTheirPlainCounterparts) {
    const std::string plain = "Zm9vYmFy";
    std::string high = plain;
    // 'Z' (0x5A) becomes 0xDA and so on; the decoded bytes must not change, so bit 7 plays no part
    // in the lookup.
    for (char& c : high) c = static_cast<char>(static_cast<unsigned char>(c) | 0x80);
    EXPECT_EQ(Decoded(high), "foobar");
    EXPECT_EQ(Decoded(std::string("Zg") + "\xbd\xbd"), "f") << "'=' + 128 pads too";
}

TEST(Base64Codec, ShortTailsAreWrittenAsAWholeGroupButCountOnlyRealBytes) {
    Base64Codec codec;
    // "Yg" without pads still yields its byte, so the length is 3 + 1 = 4. A lone "Z" carries only
    // six bits, less than a byte, and adds none.
    codec.DecodeString("Zm9vYg");  // missing padding
    EXPECT_EQ(codec.BinaryLength(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(codec.GetBinary()), 4), "foob");
    codec.DecodeString("Z");
    EXPECT_EQ(codec.BinaryLength(), 0u);
}

struct DecodeCase {
    std::string text;
    std::string written;  // every group is written as 3 bytes, the tail's too
    std::uint32_t length;  // the bytes the characters really encode
};

// A pad inside a short tail reads as 0 in any place; in a whole group only the last two
// places are read that way, so "==AA" keeps the pads' table value.
const std::vector<DecodeCase> kDecodeCases = {
    {"=", std::string(3, '\0'), 0},
    {"Zm9v==", std::string("foo\0\0\0", 6), 3},
    {"Zm9vA=", std::string("foo\0\0\0", 6), 3},
    {"Zm9vZg=", std::string("foof\0\0", 6), 4},
    {"Zm9vYg", std::string("foob\0\0", 6), 4},
    {"==AA", std::string("\xff\xf0\x00", 3), 3},
};

TEST(Base64Codec, DecodesPadsByTheirPlaceInTheGroup) {
    for (const auto& c : kDecodeCases) {
        SCOPED_TRACE(c.text);
        // A fresh codec per case; the whole written area, zeros of the tail included, is compared
        // before the counted length.
        Base64Codec codec;
        codec.DecodeString(c.text.c_str());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(codec.GetBinary()), c.written.size()),
                  c.written);
        EXPECT_EQ(codec.BinaryLength(), c.length);
    }
}

TEST(Base64Codec, CharactersOutsideTheAlphabetAreNotRejected) {
    // Their table value (254) enters the join like a sextet: deterministic, never an error.
    Base64Codec codec;
    codec.DecodeString("!!!!");
    // Each expectation joins four sextets of value 254 the way a real group is joined, keeping
    // only the low eight bits of every shift.
    EXPECT_EQ(codec.GetBinary()[0], static_cast<std::uint8_t>((254 << 2) | ((254 & 0x30) >> 4)));
    EXPECT_EQ(codec.GetBinary()[1], static_cast<std::uint8_t>((254 << 4) | ((254 & 0x3C) >> 2)));
    EXPECT_EQ(codec.GetBinary()[2], static_cast<std::uint8_t>((254 << 6) | (254 & 0x3F)));
}

TEST(Base64Codec, RoundTripsEveryByteValue) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // Prefixes of 0, 37, 74 … 222 bytes give tails of every length mod 3: 37 leaves 1, 74 leaves 2
    // and 111 leaves 0.
    for (std::size_t len = 0; len <= all.size(); len += 37) {
        const std::string part = all.substr(0, len);
        EXPECT_EQ(Decoded(Encoded(part)), part) << len;
    }
}

}  // namespace
}  // namespace pelorin
