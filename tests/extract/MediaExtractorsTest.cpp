#include "catalogue/Catalogue.h"
#include "extract/MediaExtractors.h"

#include <gtest/gtest.h>

#include <set>

using namespace LegoIsland;

// The two halves of the media-kind table, the names and the extractors, hold
// the same kinds: a kind added to one alone would be recognised and never
// extracted, or extracted under no name.
TEST(MediaKinds, EveryNamedKindHasAnExtractorAndNoOtherDoes)
{
    std::set<MediaKind> named;
    std::set<std::string_view> words;
    for (const MediaKindInfo& info : mediaKinds()) {
        SCOPED_TRACE(info.word);
        EXPECT_TRUE(named.insert(info.kind).second);
        EXPECT_TRUE(words.insert(info.word).second);
        EXPECT_EQ(mediaKindInfo(info.kind), &info);
        const MediaExtractor* extractor = extractorOf(info.kind);
        ASSERT_NE(extractor, nullptr);
        EXPECT_EQ(extractor->kind, info.kind);
        // Nothing asked of any kind leaves each out.
        MediaRequest nothing;
        nothing.smacker = nothing.stillImages = nothing.sounds = false;
        EXPECT_TRUE(extractor->switchedOff(nothing));
        EXPECT_EQ(kindWord(info.kind, 0), info.word);
        EXPECT_EQ(kindText(info.kind, 0), info.text);
    }
    EXPECT_EQ(named.size(), 5u);
    for (const MediaKind kind : {MediaKind::unhandled, MediaKind::noObject}) {
        EXPECT_EQ(mediaKindInfo(kind), nullptr);
        EXPECT_EQ(extractorOf(kind), nullptr);
    }
    // The moving picture without a signature comes last, so that the others' are tried first.
    EXPECT_TRUE(mediaKinds().back().signature.empty());
}
