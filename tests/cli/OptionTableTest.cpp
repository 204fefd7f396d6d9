#include "files/Decimal.h"
#include "cli/OptionTable.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace RipUtil;

namespace {

// Every spelling of the option table with its value word, as "-o base".
std::set<std::string> tableSpellings(bool generalOptions)
{
    std::set<std::string> spellings;
    for (const OptionSpec& option : optionTable()) {
        if ((option.helpPlace == OptionHelpPlace::generalOptions) != generalOptions) {
            continue;
        }
        for (const std::string_view name : {option.name, option.shortName}) {
            if (!name.empty()) {
                std::string spelling(name);
                if (!option.valueWord.empty()) {
                    spelling.append(" ").append(option.valueWord);
                }
                spellings.insert(spelling);
            }
        }
    }
    return spellings;
}

// The options of a manual page line's "Fl name [Ar word]" items, as "-name word".
std::vector<std::string> manualOptions(const std::string& line)
{
    static const std::regex item(R"(Fl (\S+)(?: Ar (\S+))?)");
    std::vector<std::string> found;
    for (auto match = std::sregex_iterator(line.begin(), line.end(), item); match != std::sregex_iterator(); ++match) {
        // "Fl" puts one dash before the name; "\-" stands for another.
        std::string option = "-";
        option.append(std::regex_replace((*match)[1].str(), std::regex(R"(\\-)"), "-"));
        if ((*match)[2].matched) {
            option.append(" ").append((*match)[2].str());
        }
        found.push_back(option);
    }
    return found;
}

// The uses found on `args` (after the program's name), each as its argument's
// index, the argument as typed and "=value", or "!" for a missing value.
std::string usesOf(const std::vector<std::string>& args)
{
    std::vector<std::string_view> arguments{"tarnex"};
    arguments.insert(arguments.end(), args.begin(), args.end());
    std::string text;
    for (const OptionUse& use : readCommandLine(arguments)) {
        text += text.empty() ? "" : " ";
        text.append(std::to_string(use.at)).append(":").append(arguments[static_cast<size_t>(use.at)]);
        if (use.option->value != OptionValue::none) {
            if (use.value) {
                text.append("=").append(*use.value);
            } else {
                text.append("!");
            }
        }
    }
    return text;
}

} // namespace

TEST(OptionTable, EveryFeatureHasOneEntryAndEverySpellingOneOption)
{
    std::set<OptionId> ids;
    std::set<std::string_view> spellings;
    std::set<std::string_view> commandSpellings;
    for (const OptionSpec& option : optionTable()) {
        SCOPED_TRACE(std::string(option.name) + " " + std::string(option.commandName));
        EXPECT_TRUE(ids.insert(option.id).second);
        // Only the command words' own options lack a spelling in the old form.
        EXPECT_EQ(option.name.empty(), option.helpPlace == OptionHelpPlace::commandsOnly);
        EXPECT_FALSE(option.name.empty() && option.commandName.empty());
        if (!option.commandName.empty()) {
            EXPECT_TRUE(commandSpellings.insert(option.commandName).second);
            EXPECT_EQ(findCommandOption(option.commandName), &option);
            EXPECT_NE(option.commands, 0);
            EXPECT_FALSE(option.help.empty());
        }
        if (option.commandLetter != 0) {
            EXPECT_EQ(findCommandLetter(option.commandLetter), &option);
        }
        for (const std::string_view name : {option.name, option.shortName}) {
            if (!name.empty()) {
                EXPECT_TRUE(spellings.insert(name).second);
                EXPECT_EQ(findOption(name), &option);
            }
        }
        EXPECT_EQ(&optionOf(option.id), &option);
        // Every option does something but the ones accepted and ignored, and
        // --version, which is answered before any run.
        EXPECT_EQ(option.apply == nullptr, option.helpPlace == OptionHelpPlace::generalOptions || option.id == OptionId::version);
        // A value word exactly where help or the manual page shows a value.
        const bool described = option.helpPlace != OptionHelpPlace::generalOptions;
        EXPECT_EQ(!option.valueWord.empty(), described && option.value != OptionValue::none);
    }
    // The ids run from the first to `version`, the last.
    EXPECT_EQ(ids.size(), static_cast<size_t>(OptionId::version) + 1);
    // Neither an empty argument nor a spelling in another letter case is an option.
    EXPECT_EQ(findOption(""), nullptr);
    EXPECT_EQ(findOption("--NoWave"), nullptr);
    EXPECT_EQ(findOption("-O"), nullptr);
}

// Every spelling of the command words with its value word, as "-C DIR".
std::set<std::string> commandSpellings()
{
    std::set<std::string> spellings;
    for (const OptionSpec& option : optionTable()) {
        std::string word;
        if (option.value != OptionValue::none) {
            word = " ";
            for (const char letter : option.valueWord) {
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
            }
        }
        if (!option.commandName.empty()) {
            spellings.insert(std::string(option.commandName) + word);
        }
        if (option.commandLetter != 0) {
            spellings.insert(std::string("-") + option.commandLetter + word);
        }
    }
    return spellings;
}

// The manual page lists every option of the table with its value word, and
// nothing more: described ones as items, the ignored ones by name in one
// paragraph, the command words' spellings in a list of their own.
TEST(OptionTable, MatchesTheManualPage)
{
    std::ifstream page(std::string(TARNEX_SOURCE_DIR) + "/docs/tarnex.1");
    ASSERT_TRUE(page);
    std::multiset<std::string> items;
    std::multiset<std::string> general;
    std::multiset<std::string> commands;
    // The commands an item of the commands' options names after it, by the
    // item's first option; "extract, list, check" where it names none.
    std::vector<std::pair<std::string, std::string>> itemCommands;
    std::string section;
    std::string subsection;
    for (std::string line; std::getline(page, line);) {
        if (!itemCommands.empty() && itemCommands.back().second.empty()) {
            // An item without its commands belongs to every one.
            std::string named =
                line.rfind(".Pq ", 0) == 0 ? line.substr(4) : "extract , list , check , replace , pack , diff";
            named = std::regex_replace(named, std::regex(" , "), ", ");
            itemCommands.back().second = named;
        }
        if (line.rfind(".Sh ", 0) == 0) {
            section = line.substr(4);
            subsection.clear();
        } else if (line.rfind(".Ss ", 0) == 0) {
            subsection = line.substr(4);
        } else if (section == "DESCRIPTION" && subsection == "General options") {
            for (const std::string& option : manualOptions(line)) {
                general.insert(option);
            }
        } else if (section == "DESCRIPTION" && subsection == "Options of the commands" &&
                   line.rfind(".It Fl ", 0) == 0) {
            for (const std::string& option : manualOptions(line)) {
                commands.insert(option);
            }
            itemCommands.emplace_back(manualOptions(line).front(), std::string());
        } else if (section == "DESCRIPTION" && line.rfind(".It Fl ", 0) == 0) {
            for (const std::string& option : manualOptions(line)) {
                items.insert(option);
            }
        }
    }
    const std::set<std::string> described = tableSpellings(false);
    const std::set<std::string> ignored = tableSpellings(true);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.end()),
              std::vector<std::string>(described.begin(), described.end()));
    EXPECT_EQ(std::vector<std::string>(general.begin(), general.end()),
              std::vector<std::string>(ignored.begin(), ignored.end()));
    const std::set<std::string> spelt = commandSpellings();
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.end()),
              std::vector<std::string>(spelt.begin(), spelt.end()));
    // Each item says which commands take its options, as the table does.
    EXPECT_GE(itemCommands.size(), 10u);
    for (const auto& [first, named] : itemCommands) {
        SCOPED_TRACE(first);
        const std::string name = first.substr(0, first.find(' '));
        const OptionSpec* option = name.size() == 2 ? findCommandLetter(name[1]) : findCommandOption(name);
        ASSERT_NE(option, nullptr);
        std::string taken;
        for (const Command command : {Command::extract, Command::list, Command::check, Command::replace, Command::pack,
                                      Command::diff}) {
            if (option->appliesTo(command)) {
                taken += (taken.empty() ? "" : ", ") + std::string(commandWord(command));
            }
        }
        EXPECT_EQ(named, taken);
    }
}

// The compatible form's fixed usage text names exactly the options the
// table places there.
TEST(OptionTable, UsageTextNamesItsOptions)
{
    std::ostringstream usage;
    std::streambuf* const console = std::cout.rdbuf(usage.rdbuf());
    printUsage();
    std::cout.rdbuf(console);
    for (const OptionSpec& option : optionTable()) {
        SCOPED_TRACE(option.name);
        bool named = false;
        for (const std::string_view spelling : {option.name, option.shortName}) {
            named = named || (!spelling.empty() && std::regex_search(usage.str(), std::regex("\\t" + std::string(spelling) + "[ \\t\\n]")));
        }
        EXPECT_EQ(named, option.helpPlace == OptionHelpPlace::usageText);
    }
}

// The defaults the table states are the ones the readers start from.
TEST(OptionTable, StatedDefaultsAreTheReadersDefaults)
{
    const RunLimits limits;
    EXPECT_EQ(optionOf(OptionId::maxOutput).defaultText, limits.outputText);
    EXPECT_EQ(sizeValue(optionOf(OptionId::maxOutput).defaultText), limits.outputBytes);
    EXPECT_EQ(countValue(optionOf(OptionId::maxMessages).defaultText), limits.messages);
    const RunConfig config;
    EXPECT_EQ(textToReal(optionOf(OptionId::loopFadeLen).defaultText, -1.0), config.loopFadeLength);
    EXPECT_EQ(textToReal(optionOf(OptionId::loopFadeSil).defaultText, -1.0), config.loopFadeSilence);
    EXPECT_EQ(sizeValue(optionOf(OptionId::maxMemory).defaultText), config.memoryBytes);
}

TEST(ReadCommandLine, EachReaderFindsItsOptionsByItsRules)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string uses;
    };
    const Case cases[] = {
        {"NothingAfterTheInput", {"a.si"}, ""},
        {"ValuesAreNotConsumed", {"a.si", "-o", "-e", "5"}, "2:-o=-e 3:-e=5"},
        {"ValueOfOutputIsAlsoAFlag", {"a.si", "-o", "--noaudio"}, "2:-o=--noaudio 3:--noaudio"},
        {"LastArgumentIsNoFrameOptionName", {"a.si", "-lf", "2", "-loopfadesil"}, "2:-lf=2"},
        {"InputPathIsNoFrameOption", {"-o", "x"}, ""},
        {"InputPathIsNoFrameFlag", {"--noaudio"}, ""},
        {"InputPathIsAModuleFlag", {"--nowave", "-o", "x"}, "1:--nowave 2:-o=x"},
        {"InputPathIsAModuleOption", {"--id", "5"}, "1:--id=5"},
        {"InputPathIsNoLimit", {"--max-output", "5"}, ""},
        {"HelpIsReadOnlyAlone", {"a.si", "--help", "-h", "--version"}, ""},
        {"ValueOfAnAddedOptionIsItsAlone", {"a.si", "--name", "--bogus", "--id", "5", "-o", "x"},
         "2:--name=--bogus 4:--id=5 6:-o=x"},
        {"OptionNameAfterAnAddedOptionIsNoValue", {"demo.si", "--name", "-o", "x"}, "2:--name! 3:-o=x"},
        {"HelpNameAfterALimitIsNoValue", {"a.si", "--max-output", "-h"}, "2:--max-output!"},
        {"AddedOptionLast", {"a.si", "--list", "--id"}, "2:--list 3:--id!"},
        {"EmptyValue", {"a.si", "--name", ""}, "2:--name="},
        {"AddedOptionAsAFrameValue", {"a.si", "-o", "--max-messages", "7"}, "2:-o=--max-messages 3:--max-messages=7"},
        {"AddedFlagAsAFrameValue", {"a.si", "-bg", "--gif"}, "2:-bg=--gif 3:--gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(usesOf(c.args), c.uses);
    }
}

TEST(ReadDecimal, EachPlaceReadsByItsOwnRules)
{
    struct Case {
        const char* name;
        const char* text;
        DecimalGrammar grammar;
        // The number as written, or "none".
        std::string read;
        uint64_t magnitude;
    };
    const DecimalGrammar digits{};
    const DecimalGrammar id{.minusSign = true};
    const DecimalGrammar stream{.leadingBlanks = true, .plusSign = true, .minusSign = true, .wholeText = false};
    const DecimalGrammar real{
        .leadingBlanks = true, .plusSign = true, .minusSign = true, .fraction = true, .wholeText = false};
    const Case cases[] = {
        {"Digits", "0042", digits, "0042", 42},
        {"DigitsWithASign", "+1", digits, "none", 0},
        {"DigitsWithABlank", " 1", digits, "none", 0},
        {"DigitsWithMore", "1K", digits, "none", 0},
        {"LargestDigits", "18446744073709551615", digits, "18446744073709551615", UINT64_MAX},
        {"IdNegative", "-7", id, "-7", 7},
        {"IdPlus", "+7", id, "none", 0},
        {"IdSignAlone", "-", id, "none", 0},
        {"StreamSkipsBlanksAndStopsAtText", " \t-12abc", stream, "-12", 12},
        {"StreamSignWithoutDigits", "+-1", stream, "none", 0},
        {"StreamNoFraction", "2.5", stream, "2", 2},
        {"RealFractionAndExponent", " -2.5e+3x", real, "-2.5e+3", 2},
        {"RealExponentWithoutDigits", "1e", real, "1", 1},
        {"RealPointAlone", "-.", real, "none", 0},
        {"RealFractionAlone", ".5", real, ".5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DecimalNumber> number = readDecimal(c.text, c.grammar);
        EXPECT_EQ(number ? std::string(number->text) : "none", c.read);
        if (number) {
            EXPECT_EQ(number->magnitude, c.magnitude);
            EXPECT_FALSE(number->tooLarge);
        }
    }
    const std::optional<DecimalNumber> beyond = readDecimal("18446744073709551616", digits);
    ASSERT_TRUE(beyond);
    EXPECT_TRUE(beyond->tooLarge);
    EXPECT_EQ(beyond->magnitude, UINT64_MAX);
}
