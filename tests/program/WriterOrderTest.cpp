// Files written by writer threads while the run reads on: whatever fails in
// the middle of many files, everything the user sees (standard output and
// error, the status, every file and its bytes, the log and the manifest)
// is what a run that writes each file itself gives.

#include "tests/RipSupport.h"

#include "files/WriterPool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using namespace RipSupport;
namespace fs = std::filesystem;

namespace {

// Sounds, pictures and videos, with an object warned about among them.
Bytes manyObjects(uint32_t count)
{
    const Bytes format = ScriptBuild::waveFormatPayload({.channels = 1, .sampleRate = 11025, .bitsPerSample = 8});
    const Bytes pictureHead =
        ScriptBuild::bitmapHeaderPayload({.width = 8, .height = 8, .imageSize = 64}, ScriptBuild::distinctColours());
    std::vector<StreamShape> streams;
    for (uint32_t id = 1; id <= count; ++id) {
        switch (id % 4) {
        case 0:
            streams.push_back(objectStream(ObjectType::sound, id, {format, countingBytes(300 + id, 1), {}}));
            break;
        case 1:
            streams.push_back(objectStream(ObjectType::stillImage, id, {pictureHead, countingBytes(65, 2), {}}));
            break;
        case 2:
            streams.push_back(objectStream(ObjectType::movingPicture, id, {smackerPayload(200 + id), countingBytes(90, 3)}));
            break;
        default:
            streams.push_back(objectStream(ObjectType::warned5, id, {countingBytes(10, 4)}));
            break;
        }
    }
    return fileOf(streams);
}

// The text with the run's times (which differ between any two runs) written T.
std::string untimed(const std::string& text)
{
    static const std::regex elapsed("Time elapsed: [0-9.]+ secs");
    return std::regex_replace(TestSupport::withoutTime(text), elapsed, "Time elapsed: T secs");
}

struct Seen {
    int status = 0;
    std::string out;
    std::string err;
    // Every file and folder under the run's folder: files with their bytes.
    std::map<std::string, std::string> tree;
};

Seen runOnce(bool writers, const std::vector<std::string>& args, const std::function<void(TestSupport::TempDir&)>& prepare)
{
    TestSupport::TempDir dir;
    dir.write("in.si", manyObjects(400));
    prepare(dir);
    RipUtil::WriterPool::switchOff(!writers);
    const TestSupport::RunResult result = TestSupport::runIn(dir, args);
    RipUtil::WriterPool::switchOff(false);
    Seen seen{result.status, untimed(result.out), untimed(result.err), {}};
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = fs::relative(entry.path(), dir.path()).string();
        seen.tree[name] = entry.is_regular_file() && !entry.is_symlink()
                              ? untimed(TestSupport::textOf(TestSupport::readFile(entry.path().string())))
                              : std::string("(not a file)");
    }
    return seen;
}

void folderAt(TestSupport::TempDir& dir, const std::string& name)
{
    fs::create_directories(dir.path() / name);
}

} // namespace

TEST(WriterOrder, FailuresAmongManyFilesAreToldAsWithoutWriters)
{
    if (RipUtil::WriterPool::shared() == nullptr) {
        GTEST_SKIP() << "this system writes every file on the run's own thread";
    }
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void(TestSupport::TempDir&)> prepare;
        // The status both runs must end with: the case shows what it means to.
        int status;
    };
    const auto nothing = [](TestSupport::TempDir&) {};
    const auto takenNames = [](TestSupport::TempDir& dir) {
        folderAt(dir, "x-bmp-101.bmp");
        folderAt(dir, "x-smk-202.smk");
        folderAt(dir, "x-bmp-301.bmp");
    };
    const auto takenInFolder = [](TestSupport::TempDir& dir) {
        folderAt(dir, "out/in/in-bmp-101.bmp");
        folderAt(dir, "out/in/in-smk-202.smk");
        folderAt(dir, "out/in/in-wav-300.wav");
    };
    const Case cases[] = {
        {"Compatible", {"in.si", "-o", "x"}, nothing, 0},
        {"CompatibleNamesTaken", {"in.si", "-o", "x", "--manifest"}, takenNames, 6},
        // A sound that cannot be written ends the run after what came before it.
        {"CompatibleSoundNameTaken", {"in.si", "-o", "x"}, [](TestSupport::TempDir& dir) { folderAt(dir, "x-wav-200.wav"); }, 3},
        {"CompatibleOutputLimit", {"in.si", "-o", "x", "--max-output", "150000"}, takenNames, 3},
        {"CompatibleKeepExisting", {"in.si", "-o", "x", "--keep-existing"},
         [](TestSupport::TempDir& dir) { dir.write("x-smk-150.smk", Bytes{1, 2, 3}); }, 0},
        {"Extract", {"extract", "-v", "-C", "out", "in.si"}, nothing, 0},
        {"ExtractNamesTaken", {"extract", "-v", "-C", "out", "--manifest", "in.si"}, takenInFolder, 6},
        {"ExtractOutputLimit", {"extract", "-C", "out", "--max-output", "150000", "in.si"}, takenInFolder, 3},
        {"ExtractTwoInputs", {"extract", "-v", "-j", "2", "-C", "out", "in.si", "in2.si"},
         [takenInFolder](TestSupport::TempDir& dir) {
             takenInFolder(dir);
             dir.write("in2.si", manyObjects(300));
         },
         6},
#if !defined(_WIN32)
        {"ExtractFifoAtAName", {"extract", "-C", "out", "in.si"},
         [](TestSupport::TempDir& dir) {
             folderAt(dir, "out/in");
             ASSERT_EQ(::mkfifo(dir.file("out/in/in-bmp-201.bmp").c_str(), 0644), 0);
         },
         6},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Seen alone = runOnce(false, c.args, c.prepare);
        const Seen withWriters = runOnce(true, c.args, c.prepare);
        EXPECT_EQ(alone.status, c.status) << alone.out << alone.err;
        EXPECT_EQ(withWriters.status, alone.status);
        EXPECT_EQ(withWriters.out, alone.out);
        EXPECT_EQ(withWriters.err, alone.err);
        EXPECT_EQ(withWriters.tree, alone.tree);
    }
}
