/*
 * Checks SHA-256 digests, compared as lowercase hex text, and Base64 encoding against known
 * answers, with each table row traced by a label so that a failure tells which input broke.
 */
#include "writers/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hexOf(const std::array<uint8_t, 32>& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : digest) {
        // The high half goes first and a zero half still gives a digit, so 0x0a becomes "0a" and
        // 32 bytes make 64 characters.
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

} // namespace

TEST(Sha256, MatchesPublishedDigests)
{
    struct Case {
        const char* name;
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"ThreeBytes", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the block, so padding takes a second one.
        {"TwoBlocksOfPadding", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"MillionBytes", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexOf(Writers::sha256(c.message)), c.digest);
    }
}

TEST(Base64, PadsEveryLength)
{
    // Lengths 0 to 6 go through each padding form twice. The last row has bytes above 0x7F:
    // 0xFFFEFD splits into 63, 63, 59, 61, which is "//79".
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(Writers::base64(bytes), text);
    }
}
