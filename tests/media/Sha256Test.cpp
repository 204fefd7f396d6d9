#include "media/Sha256.h"

#include "media/Sha256Blocks.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Bytes that repeat no short pattern, so a lane or word taken from the wrong
// place changes the digest.
std::vector<uint8_t> generatedBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    uint32_t value = 0x9E3779B9u;
    for (uint8_t& byte : bytes) {
        value = value * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(value >> 24);
    }
    return bytes;
}

// The digest of `bytes` by `path`, added in pieces of `piece` bytes after a
// first piece of `first` (0: none).
std::string digestOf(Writers::Sha256Path path, std::span<const uint8_t> bytes, size_t first, size_t piece)
{
    Writers::Sha256 hash(path);
    size_t at = std::min(first, bytes.size());
    hash.add(bytes.first(at));
    while (at < bytes.size()) {
        const size_t taken = std::min(piece, bytes.size() - at);
        hash.add(bytes.subspan(at, taken));
        at += taken;
    }
    return hexOf(hash.digest());
}

std::string pathName(const testing::TestParamInfo<Writers::Sha256Path>& info)
{
    return info.param == Writers::Sha256Path::portable ? "Portable" : "ShaInstructions";
}

// Each test runs once by each path; the instructions' half is skipped on a
// processor without them.
class Sha256ByPath : public testing::TestWithParam<Writers::Sha256Path> {
protected:
    void SetUp() override
    {
        if (GetParam() == Writers::Sha256Path::shaInstructions && !Writers::shaInstructionsPresent()) {
            GTEST_SKIP() << "this processor has no SHA instructions";
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Paths, Sha256ByPath,
                         testing::Values(Writers::Sha256Path::portable, Writers::Sha256Path::shaInstructions),
                         pathName);

} // namespace

TEST_P(Sha256ByPath, MatchesPublishedDigests)
{
    struct Case {
        const char* name;
        std::string message;
        size_t piece;
        const char* digest;
    };
    const std::string million(1000000, 'a');
    const Case cases[] = {
        {"Empty", "", 64, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"ThreeBytes", "abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"TwoBlocksOfPadding", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 56,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"TwoBlocksOfPaddingByteByByte", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"MillionBytesWhole", million, million.size(),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"MillionBytesInOddPieces", million, 1001,
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(c.message.data()), c.message.size());
        EXPECT_EQ(digestOf(GetParam(), bytes, 0, c.piece), c.digest);
    }
}

// The two paths against each other where an error of the instructions' path
// would show: every length of up to a few blocks, lengths at the block's
// edges split anywhere, and many blocks in one call.
TEST(Sha256Paths, GiveTheSameDigest)
{
    if (!Writers::shaInstructionsPresent()) {
        GTEST_SKIP() << "this processor has no SHA instructions";
    }
    const std::vector<uint8_t> bytes = generatedBytes(1 << 20);
    const std::span<const uint8_t> all(bytes);
    const auto agree = [&](size_t length, size_t first, size_t piece) {
        SCOPED_TRACE(testing::Message() << "length " << length << ", first " << first << ", piece " << piece);
        const std::string portable = digestOf(Writers::Sha256Path::portable, all.first(length), first, piece);
        EXPECT_EQ(digestOf(Writers::Sha256Path::shaInstructions, all.first(length), first, piece), portable);
    };
    for (size_t length = 0; length <= 300; ++length) {
        agree(length, 0, length + 1);
    }
    struct Split {
        size_t first;
        size_t piece;
    };
    const Split splits[] = {{1, 1}, {3, 7}, {63, 64}, {64, 65}, {65, 63}, {31, 129}, {127, 3}};
    for (const size_t edge : {size_t{64}, size_t{128}, size_t{192}, size_t{4096}}) {
        for (size_t length = edge - 9; length <= edge + 9; ++length) {
            for (const Split& split : splits) {
                agree(length, split.first, split.piece);
            }
        }
    }
    agree(all.size(), 0, all.size());
    agree(all.size(), 5, 65536);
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
