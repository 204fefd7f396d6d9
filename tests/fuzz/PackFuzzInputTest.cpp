#include "files/FilePath.h"
#include "fuzz/PackFuzzInput.h"
#include "pack/Rebuild.h"
#include "pack/ScriptFile.h"
#include "tests/RipSupport.h"
#include "media/MediaReaders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace RipSupport;

// The rebuild's fuzz seeds are whole script files with media of each kind
// that some object of theirs takes: seeds read apart wrongly, or whose media
// nothing takes, would spend the fuzzer's time on refusals alone.
TEST(PackFuzzInput, SeedsPutMediaOfEveryKindBackIntoWholeFiles)
{
    std::set<LegoIsland::MediaKind> putBack;
    const auto folder = RipUtil::filePath(std::string(TARNEX_SOURCE_DIR) + "/fuzz/corpus/PackFuzz");
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(RipUtil::pathText(entry.path().filename()));
        const Bytes seed = TestSupport::readFile(RipUtil::pathText(entry.path()));
        const FuzzSupport::PackFuzzInput input = FuzzSupport::splitPackFuzzInput(seed);
        EXPECT_EQ(FuzzSupport::joinPackFuzzInput(input.choice, input.media, input.file), seed);
        EXPECT_NE(Writers::mediaFileKindOf(input.media), Writers::MediaFileKind::unknown);
        RipUtil::RipInput script("seed.si", input.file);
        const Pack::ScriptFile file(script);
        ASSERT_EQ(file.state(), Pack::InputState::whole);
        for (const LegoIsland::Catalogue::Object& object : file.catalogue().objects()) {
            const Pack::Planned planned = Pack::planReplacements(
                file, {Pack::Replacement{object.record->objectId, "m", Bytes(input.media.begin(), input.media.end())}});
            if (planned.status == Pack::PlanStatus::planned) {
                putBack.insert(object.kind);
            }
        }
    }
    using LegoIsland::MediaKind;
    EXPECT_EQ(putBack, (std::set<MediaKind>{MediaKind::sound, MediaKind::stillImage, MediaKind::smackerVideo}));
}
