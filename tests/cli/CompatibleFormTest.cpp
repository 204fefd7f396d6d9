#include "cli/OptionTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <vector>

using namespace RipUtil;

namespace {

// The compatible form's configuration for `args` (the program's name first),
// and the refusal of its command line.
RunConfig configFor(const std::vector<std::string>& args, OptionRefusal* refusal = nullptr)
{
    const std::vector<std::string_view> arguments(args.begin(), args.end());
    RunConfig config;
    const OptionRefusal refused = applyOptions(readCommandLine(arguments), Form::compatible, config);
    if (refusal != nullptr) {
        *refusal = refused;
    }
    return config;
}

// Every setting of `config` the compatible form can change, as text.
std::string settingsOf(const RunConfig& c)
{
    std::ostringstream text;
    text << c.output << '|' << c.smacker << c.stillImages << c.sounds << c.flcFrames << c.phonemeFrames << c.gif
         << c.raw << c.forceLoop << '|' << c.loopFadeLength << '|' << c.loopFadeSilence << '|' << c.log << c.report
         << c.manifest << c.html << c.listOnly << c.namesInFileNames << c.salvage << '|'
         << c.selection.takesEverything() << c.asked.size() << '|' << c.limits.outputBytes << c.limits.outputText << '|'
         << c.limits.messages;
    return text.str();
}

} // namespace

TEST(CompatibleForm, OutputIsTheValueOfItsLastUse)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string output;
    };
    const Case cases[] = {
        {"NothingGiven", {"a.si"}, ""},
        {"LastArgumentIsNeverAnOptionName", {"a.si", "-o"}, ""},
        {"Given", {"a.si", "-o", "x"}, "x"},
        {"LongName", {"a.si", "-output", "x", "-o", "y"}, "y"},
        {"ValuesAreNotConsumed", {"a.si", "-o", "-e", "5"}, "-e"},
        {"AValueActsInTheFlagPassToo", {"a.si", "-o", "--nowave"}, "--nowave"},
        {"InputPathIsNeverAnOption", {"-o", "x"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"tarnex"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(configFor(args).output, c.output);
    }
    EXPECT_FALSE(configFor({"tarnex", "a.si", "-o", "--nowave"}).sounds);
}

// The options accepted and ignored change no setting, whatever their value,
// and take their value with them, so that it is not read as an option.
TEST(CompatibleForm, IgnoredOptionsChangeNothing)
{
    const std::string defaults = settingsOf(RunConfig());
    for (const OptionSpec& option : optionTable()) {
        if (option.helpPlace != OptionHelpPlace::generalOptions) {
            continue;
        }
        SCOPED_TRACE(option.name);
        EXPECT_EQ(option.apply, nullptr);
        for (const std::string_view name : {option.name, option.shortName}) {
            if (name.empty()) {
                continue;
            }
            const std::vector<std::string> args{"tarnex", "a.si", std::string(name), "--nosuch", "end"};
            OptionRefusal refusal;
            EXPECT_EQ(settingsOf(configFor(args, &refusal)), defaults);
            EXPECT_FALSE(refusal.refuses());
            const std::vector<std::string_view> arguments(args.begin(), args.end());
            const std::vector<OptionUse> uses = readCommandLine(arguments);
            ASSERT_EQ(uses.size(), 1u);
            EXPECT_EQ(uses[0].value.has_value(), option.reader == OptionReader::frameValue);
        }
    }
}

// Of several refusals the first on the command line is told, whichever reader found it.
TEST(CompatibleForm, TheFirstRefusalOnTheLineIsTold)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int32_t at;
        std::string line;
    };
    const Case cases[] = {
        {"None", {"a.si", "--id", "1..3", "--max-output", "1K"}, 0, ""},
        {"LimitFirst", {"a.si", "--max-output", "x", "--id", "5..1"}, 2, "Bad value for --max-output: x"},
        {"ListFirst", {"a.si", "--id", "5..1", "--max-output", "x"}, 2, "Bad object id list: 5..1"},
        {"MissingPattern", {"a.si", "--name", "-o", "x", "--max-messages", "q"}, 2, "Missing name pattern after --name"},
        {"MissingLimitLast", {"a.si", "-o", "x", "--max-messages"}, 4, "Missing value for --max-messages"},
        {"BadListAfterAFrameValue", {"a.si", "-o", "--id", "x,"}, 3, "Bad object id list: x,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"tarnex"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        OptionRefusal refusal;
        configFor(args, &refusal);
        EXPECT_EQ(refusal.line, c.line);
        EXPECT_EQ(refusal.at, c.at);
    }
}

TEST(ModuleOptions, SwitchesFollowTheCommandLineInOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        // report, smacker, flc, phoneme, bmap, wave, loop, log
        bool expected[8];
    };
    const Case cases[] = {
        {"Defaults", {}, {false, true, false, false, true, true, false, true}},
        {"SmackerOnly", {"--smackeronly"}, {false, true, false, false, false, false, false, true}},
        {"SmackerOnlyWithPhoneme",
         {"--smackeronly", "--enable_partial_phoneme"},
         {false, true, false, true, false, false, false, true}},
        {"FlcOnly", {"--flconly"}, {false, false, true, false, false, false, false, true}},
        {"BmapOnlyThenFlc", {"--bmaponly", "--enable_partial_flc"}, {false, false, true, false, true, false, false, true}},
        {"FlcThenBmapOnly", {"--enable_partial_flc", "--bmaponly"}, {false, false, false, false, true, false, false, true}},
        {"NoWaveThenWaveOnly", {"--nowave", "--waveonly"}, {false, false, false, false, false, true, false, true}},
        {"WaveOnlyThenNoWave", {"--waveonly", "--nowave"}, {false, false, false, false, false, false, false, true}},
        {"Each",
         {"--enable_report", "--nosmacker", "--nobmap", "--force_wave_loop", "--nolog"},
         {true, false, false, false, false, true, true, false}},
        {"MisspeltIgnored", {"--NoWave", "--nowave=1", "nowave"}, {false, true, false, false, true, true, false, true}},
        {"ValueOfOutputActs", {"-o", "--nowave"}, {false, true, false, false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"tarnex", "in.si"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunConfig config = configFor(args);
        const bool actual[8] = {config.report,        config.smacker,     config.flcFrames,
                                config.phonemeFrames, config.stillImages, config.sounds,
                                config.forceLoop,     config.log};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(actual[i], c.expected[i]) << "switch " << i;
        }
    }
}

TEST(ModuleOptions, InputPathActsAsAnOption)
{
    EXPECT_FALSE(configFor({"tarnex", "--nowave"}).sounds);
}

TEST(ModuleOptions, LoopValuesUnlessMinusOne)
{
    const RunConfig given = configFor({"tarnex", "in.si", "-loopfadelen", "2", "-loopfadesil", "0.5"});
    EXPECT_EQ(given.loopFadeLength, 2.0);
    EXPECT_EQ(given.loopFadeSilence, 0.5);

    const RunConfig unchanged = configFor({"tarnex", "in.si", "-lf", "-1", "-loopfadesil", "-1"});
    EXPECT_EQ(unchanged.loopFadeLength, 5.0);
    EXPECT_EQ(unchanged.loopFadeSilence, 1.0);

    // -1 is "not given" whenever it is the value read last, and a text
    // without a number leaves the value before it.
    const RunConfig last = configFor({"tarnex", "in.si", "-lf", "3", "-lf", "-1", "-loopfadesil", "-1", "-loopfadesil", "abc"});
    EXPECT_EQ(last.loopFadeLength, 5.0);
    EXPECT_EQ(last.loopFadeSilence, 1.0);
    EXPECT_EQ(configFor({"tarnex", "in.si", "-lf", "12abc", "-loopfadesil", " +.5e1"}).loopFadeLength, 12.0);
    EXPECT_EQ(configFor({"tarnex", "in.si", "-lf", "12abc", "-loopfadesil", " +.5e1"}).loopFadeSilence, 5.0);
}

TEST(TextToReal, ReadsTheLeadingDecimalReal)
{
    struct Case {
        const char* text;
        double expected;
    };
    const double largest = std::numeric_limits<double>::max();
    const Case cases[] = {
        {"2.5", 2.5},     {".5", 0.5},        {"5.", 5.0},       {"1e3", 1000.0},    {"1e", 1.0},
        {"1e+", 1.0},     {"1E-2x", 0.01},    {" -0.25", -0.25}, {"0x10", 0.0},      {"inf", -3.0},
        {"nan", -3.0},    {".", -3.0},        {"-.", -3.0},      {"abc", -3.0},      {"1e999", largest},
        {"-1e999", -largest},                 {"12abc", 12.0},   {"+.5e1", 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textToReal(c.text, -3.0), c.expected);
    }
}

TEST(OptionHelp, DescriptionsStartAtTheUsageTextsColumn)
{
    struct Case {
        const char* name;
        RipUtil::OptionHelp help;
        std::string lines;
    };
    const Case cases[] = {
        {"ShortOption", {"--raw", {"Keep unknown objects"}}, "\t--raw\t\t\t\tKeep unknown objects\n"},
        {"OptionWithAValue", {"--max-output SIZE", {"Limit"}}, "\t--max-output SIZE\t\tLimit\n"},
        {"OptionReachingTheColumnGetsOneTab",
         {"--an-option-of-thirty-two-bytes!", {"Text"}},
         "\t--an-option-of-thirty-two-bytes!\tText\n"},
        {"SeveralLines", {"--gif", {"One", "Two"}}, "\t--gif\t\t\t\tOne\n\t\t\t\t\tTwo\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RipUtil::formatOptionHelp(std::span(&c.help, 1)), c.lines);
    }
}
