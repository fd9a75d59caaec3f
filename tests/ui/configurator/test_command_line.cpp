// The configurator's command line where a general parser could read it otherwise than the tool
// always has: repeated options, values given with "=", empty values, file names as bytes.
#include <gtest/gtest.h>

#include "configurator/command_line.h"

namespace levrano {
namespace {

using configurator::ParseCommandLine;

std::string MistakeIn(const std::vector<std::string>& args) {
    try {
        ParseCommandLine(args, "liblevrano.so");
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "<accepted>";
}

TEST(ConfiguratorCommandLine, ReadsTheOptionsInEveryFormAndTheLastOfARepeatedOne) {
    const std::string latin1File = "r\xE9servoir.xml";  // no UTF-8: the bytes as the file system has them
    const std::vector<std::string> args = {latin1File,    "--database=old.fdb", "-database",
                                           "station.fdb", "--configure",        "--module=my.so"};
    const configurator::CommandLine line = ParseCommandLine(args, "liblevrano.so");
    EXPECT_EQ(latin1File, line.configFile);
    EXPECT_EQ("station.fdb", line.database.database);
    EXPECT_EQ("my.so", line.module);
    EXPECT_TRUE(line.configureAtOnce);
    EXPECT_EQ("-odd.xml", ParseCommandLine({"--database", "s.fdb", "--", "-odd.xml"}, "liblevrano.so").configFile);
}

TEST(ConfiguratorCommandLine, MistakesAreWordedAsBefore) {
    struct Case {
        std::vector<std::string> args;
        std::string mistake;
    };
    const Case cases[] = {
        {{"--database", "", "c.xml"}, "--database needs a value"},
        {{"--database", "s.fdb", "--module=", "c.xml"}, "--module needs a value"},
        {{"--database", "s.fdb", "-colour", "c.xml"}, "unknown option -colour"},
        {{"--database", "s.fdb", "--configure=yes", "c.xml"}, "Unexpected value after '--configure'."},
        {{"--database", "s.fdb", "a.xml", "b.xml"}, "more than one configuration file given (a.xml, b.xml)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.mistake, MistakeIn(c.args)) << testing::PrintToString(c.args);
    EXPECT_EQ(cli::Asked::Help, ParseCommandLine({"--help"}, "liblevrano.so").asked) << "no file needed for help";
}

}  // namespace
}  // namespace levrano
