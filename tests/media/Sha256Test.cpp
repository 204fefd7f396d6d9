#include "media/Sha256.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hexOf(const std::array<uint8_t, 32>& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : digest) {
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

TEST(Sha256, PiecesOfAnySizeGiveTheDigestOfTheWhole)
{
    // 56 bytes take two blocks of padding; pieces end inside, at and across block edges.
    const std::string message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::string digest = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
    for (const size_t piece : {size_t{1}, size_t{3}, size_t{55}, size_t{56}}) {
        SCOPED_TRACE(piece);
        Writers::Sha256 hash;
        for (size_t at = 0; at < message.size(); at += piece) {
            const std::string part = message.substr(at, piece);
            hash.add({reinterpret_cast<const uint8_t*>(part.data()), part.size()});
        }
        EXPECT_EQ(hexOf(hash.digest()), digest);
    }
    const std::string million(1000000, 'a');
    Writers::Sha256 hash;
    hash.add({reinterpret_cast<const uint8_t*>(million.data()), 100});
    hash.add({});
    hash.add({reinterpret_cast<const uint8_t*>(million.data()), million.size() - 100});
    EXPECT_EQ(hexOf(hash.digest()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// A file is hashed a window of the input at a time, so a file larger than
// the window and one read a few bytes at a time give the digest of the whole.
TEST(Sha256, FilesAndInputsAreHashedWhole)
{
    const TestSupport::TempDir dir;
    const std::string million(1000000, 'a');
    const std::string path = dir.write("a.bin", TestSupport::Bytes(million.begin(), million.end()));
    const std::string digest = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
    EXPECT_EQ(Writers::hexText(Writers::sha256(million)), digest);
    EXPECT_EQ(Writers::fileSha256(path), digest);
    RipUtil::RipInput narrow(path, 4096);
    narrow.seekTo(777);
    EXPECT_EQ(Writers::hexText(Writers::sha256Of(narrow)), digest);
    EXPECT_EQ(Writers::fileSha256(dir.file("missing.bin")), std::nullopt);
    EXPECT_EQ(Writers::fileSha256(dir.write("empty.bin", {})),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Base64, PadsEveryLength)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(Writers::base64(bytes), text);
    }
}
