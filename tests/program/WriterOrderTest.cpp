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

Seen runOnce(bool writers, const std::vector<std::string>& args, const std::function<void(TestSupport::TempDir&)>& prepare,
             uint32_t objects = 400)
{
    TestSupport::TempDir dir;
    dir.write("in.si", manyObjects(objects));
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

// A sound that cannot be written ends the compatible form's run: handed to
// the writers like every file, it still ends the run where a run writing
// each file itself ends, and nothing handed after it shows. Earlier files
// at the later names stay as they were; no temporary name is left.
TEST(WriterOrder, ASoundThatFailsEndsTheRunAsWithoutWriters)
{
    if (RipUtil::WriterPool::shared() == nullptr) {
        GTEST_SKIP() << "this system writes every file on the run's own thread";
    }
    // Sounds are the objects whose ids are multiples of 4, the last one 1200.
    constexpr uint32_t objects = 1200;
    const std::string earlier = "an earlier run's file";
    const std::vector<std::string> laterNames = {"x-bmp-601.bmp", "x-smk-602.smk", "x-wav-604.wav", "x-wav-1200.wav"};
    const auto soundTaken = [](std::vector<std::string> names) {
        return [names](TestSupport::TempDir& dir) {
            for (const std::string& name : names) {
                folderAt(dir, name);
            }
        };
    };
    const auto withEarlierFiles = [&](std::function<void(TestSupport::TempDir&)> prepare) {
        return [&, prepare](TestSupport::TempDir& dir) {
            prepare(dir);
            for (const std::string& name : laterNames) {
                dir.write(name, Bytes(earlier.begin(), earlier.end()));
            }
        };
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void(TestSupport::TempDir&)> prepare;
        int status;
        // Files of an earlier run that must be left as they were.
        std::vector<std::string> unchanged;
    };
    const Case cases[] = {
        {"First", {"in.si", "-o", "x"}, soundTaken({"x-wav-4.wav"}), 3, {}},
        {"Middle", {"in.si", "-o", "x"}, soundTaken({"x-wav-600.wav"}), 3, {}},
        {"Last", {"in.si", "-o", "x"}, soundTaken({"x-wav-1200.wav"}), 3, {}},
        {"TwoFail", {"in.si", "-o", "x"}, soundTaken({"x-wav-600.wav", "x-wav-800.wav"}), 3, {}},
        {"FirstOverEarlierFiles", {"in.si", "-o", "x"}, withEarlierFiles(soundTaken({"x-wav-4.wav"})), 3, laterNames},
        {"MiddleOverEarlierFiles", {"in.si", "-o", "x"}, withEarlierFiles(soundTaken({"x-wav-600.wav"})), 3, laterNames},
        {"MiddleKeepAsked", {"in.si", "-o", "x", "-k"}, withEarlierFiles(soundTaken({"x-wav-600.wav"})), 3, laterNames},
        {"MiddleWithManifestAndLog", {"in.si", "-o", "x", "--manifest", "--enable_report"},
         withEarlierFiles(soundTaken({"x-wav-600.wav"})), 3, laterNames},
        // The limit would be reached after the sound: the sound ends the run first.
        {"MiddleBeforeTheOutputLimit", {"in.si", "-o", "x", "--max-output", "400000"}, soundTaken({"x-wav-600.wav"}),
         3, {}},
        // Without a failure, sounds among the files change nothing.
        {"NoneFails", {"in.si", "-o", "x"}, withEarlierFiles([](TestSupport::TempDir&) {}), 0, {}},
        // The commands keep what holds a sound's name and go on.
        {"ExtractKeepExisting", {"extract", "-v", "-k", "-C", "out", "--manifest", "in.si"},
         soundTaken({"out/in/in-wav-600.wav"}), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Seen alone = runOnce(false, c.args, c.prepare, objects);
        const Seen withWriters = runOnce(true, c.args, c.prepare, objects);
        EXPECT_EQ(alone.status, c.status) << alone.out << alone.err;
        EXPECT_EQ(withWriters.status, alone.status);
        EXPECT_EQ(withWriters.out, alone.out);
        EXPECT_EQ(withWriters.err, alone.err);
        EXPECT_EQ(withWriters.tree, alone.tree);
        for (const std::string& name : c.unchanged) {
            ASSERT_TRUE(withWriters.tree.contains(name)) << name;
            EXPECT_EQ(withWriters.tree.at(name), earlier) << name;
        }
        for (const auto& [name, bytes] : withWriters.tree) {
            EXPECT_EQ(name.find(".tarnex-"), std::string::npos) << name;
        }
    }
}
