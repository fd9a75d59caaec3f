// The command line every tool reads: its options through QCommandLineParser, with the tools' own
// wording of mistakes, their help texts and the bytes of every value kept as given.
#include "cli/tool_command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace levrano::cli {
namespace {

using testing::HasSubstr;

// A small tool: a value option, a switch, and the texts around them.
ToolCommandLine SmallTool(MistakeWording wording = {}) {
    ToolCommandLine line({"levrano-small", "Usage: levrano-small --file FILE [--trace]\n",
                          "Reads FILE and says so.\n", "Exit status: 0 when FILE was read.\n"},
                         wording);
    line.AddValue("file", "FILE", "the file to read; repeatable");
    line.AddSwitch({"trace"}, "print what is read");
    return line;
}

std::string MistakeIn(ToolCommandLine line, const std::vector<std::string>& args) {
    try {
        line.Parse(args);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "<accepted>";
}

TEST(ToolCommandLine, NamesTheArgumentAtFaultInTheToolsWords) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus: unknown option"},
        {{"-bogus"}, "-bogus: unknown option"},  // named whole, not letter by letter
        {{"--bogus=1", "--file", "a"}, "--bogus: unknown option"},
        {{"--file"}, "--file: needs a value"},
        {{"--trace", "--file", "a", "--file"}, "--file: needs a value"},
        {{"--file", "a", "--bogus", "--file"}, "--bogus: unknown option"},  // the first mistake in order
        {{"--file", "a", "stray"}, "stray: unknown option"},               // this tool takes no plain argument
        {{"--file", "a", "--trace=yes"}, "Unexpected value after '--trace'."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message, MistakeIn(SmallTool(), c.args)) << testing::PrintToString(c.args);
    const MistakeWording configurators{"unknown option %1", "%1 needs a value"};
    EXPECT_EQ("unknown option --bogus", MistakeIn(SmallTool(configurators), {"--bogus"}));
    EXPECT_EQ("--file needs a value", MistakeIn(SmallTool(configurators), {"--file"}));
}

TEST(ToolCommandLine, ReadsEveryFormOfAValueAndKeepsRepeatedOnesInOrder) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--file", "a=b"},
                                                 std::vector<std::string>{"--file=a=b"},
                                                 std::vector<std::string>{"-file", "a=b"}}) {
        ToolCommandLine line = SmallTool();
        ASSERT_EQ(Asked::Work, line.Parse(args));
        EXPECT_EQ(std::optional<std::string>("a=b"), line.Last("file")) << testing::PrintToString(args);
        EXPECT_FALSE(line.IsSet("trace"));
    }
    ToolCommandLine line = SmallTool();
    line.Parse({"--file", "one", "--trace", "--file", "-2"});  // a value may start with a dash
    EXPECT_EQ((std::vector<std::string>{"one", "-2"}), line.Values("file"));
    EXPECT_EQ(std::optional<std::string>("-2"), line.Last("file"));
    EXPECT_TRUE(line.IsSet("trace"));
    ToolCommandLine without = SmallTool();
    without.Parse({"--trace"});
    EXPECT_EQ(std::nullopt, without.Last("file"));
}

// File names are bytes: one in Windows-1251 or Latin-1 is no valid UTF-8 and must still come back
// unchanged, in values, in plain arguments and in messages.
TEST(ToolCommandLine, KeepsTheBytesOfEveryArgument) {
    const std::string cp1251Name = "\xF0\xE5\xE7\xE5\xF0\xE2\xF3\xE0\xF0.xml";  // "резервуар" in Windows-1251
    const std::string utf8Name = "\xD1\x80\xD0\xB5\xD0\xB7.xml";
    ToolCommandLine line = SmallTool();
    line.AddPositional("CONFIG", "a file");
    line.Parse({"--file", cp1251Name, "--file", utf8Name, "caf\xE9"});
    EXPECT_EQ((std::vector<std::string>{cp1251Name, utf8Name}), line.Values("file"));
    EXPECT_EQ(std::vector<std::string>{"caf\xE9"}, line.Positional());
    EXPECT_EQ("--\xE9t\xE9: unknown option", MistakeIn(SmallTool(), {"--\xE9t\xE9"}));
}

TEST(ToolCommandLine, EmptyValuesCountAsMissingWhereTheToolSaysSo) {
    ToolCommandLine strict = SmallTool();
    strict.RefuseEmptyValues();
    EXPECT_EQ("--file: needs a value", MistakeIn(std::move(strict), {"--file", "a", "--file", ""}));
    ToolCommandLine lenient = SmallTool();
    lenient.Parse({"--file", ""});
    EXPECT_EQ(std::optional<std::string>(""), lenient.Last("file"));
}

TEST(ToolCommandLine, HelpAndVersionAreAsked) {
    struct Case {
        std::vector<std::string> args;
        Asked asked;
    };
    const Case cases[] = {
        {{}, Asked::Work},         {{"--file", "a"}, Asked::Work},       {{"--help"}, Asked::Help},
        {{"-h"}, Asked::Help},     {{"--file", "a", "-h"}, Asked::Help}, {{"--version"}, Asked::Version},
        {{"-version"}, Asked::Version},
    };
    for (const Case& c : cases) EXPECT_EQ(c.asked, SmallTool().Parse(c.args)) << testing::PrintToString(c.args);
}

TEST(ToolCommandLine, HelpIsTheToolsTextAroundTheOptionList) {
    const std::string help = SmallTool().HelpText();
    EXPECT_EQ(0u, help.find("Usage: levrano-small --file FILE [--trace]\n\nReads FILE and says so.\n\nOptions:\n"))
        << help;
    EXPECT_THAT(help, testing::ContainsRegex("\n  -h, --help +print this text\n"));
    EXPECT_THAT(help, testing::ContainsRegex("\n  --version +print the version\n"));
    EXPECT_THAT(help, testing::ContainsRegex("\n  --file <FILE> +the file to read; repeatable\n"));
    EXPECT_THAT(help, testing::EndsWith("\n\nExit status: 0 when FILE was read.\n"));
    EXPECT_THAT(help, testing::Not(HasSubstr("executable_name")));
}

// What a tool's main does before its work: texts asked for, or a mistake with the hint to --help.
TEST(ToolCommandLineAnswer, PrintsWhatWasAskedAndEndsWithTheToolsStatus) {
    struct Case {
        std::vector<std::string> args;
        std::optional<int> status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"--file", "a"}, std::nullopt, "", ""},
        {{"--help"}, 0, SmallTool().HelpText(), ""},
        {{"--version"}, 0, std::string("levrano-small ") + LEVRANO_VERSION + "\n", ""},
        {{"--bogus"}, 2, "", "levrano-small: --bogus: unknown option\n(--help lists the options)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"levrano-small"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::optional<int> status = Answer(
            static_cast<int>(argv.size()), argv.data(), "levrano-small",
            [](const std::vector<std::string>& args) { return SmallTool().Parse(args); },
            [] { return SmallTool().HelpText(); });
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.status, status) << testing::PrintToString(c.args);
        EXPECT_EQ(c.out, out);
        EXPECT_EQ(c.err, err);
    }
}

}  // namespace
}  // namespace levrano::cli
