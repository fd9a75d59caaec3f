// The station's command line where a general parser could read it otherwise than the station
// always has: repeated options, values given with "=", values after switches, stray arguments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_programs.h"

namespace levrano::test {
namespace {

using testing::HasSubstr;

TEST(StationCommandLine, EveryValueOfARepeatedOptionIsCheckedAndMistakesEndWithStatus2) {
    struct Case {
        QStringList args;
        std::string mistake;
    };
    const Case cases[] = {
        {{"--config", "c.xml", "--tanks", "0", "--tanks", "2"}, "--tanks: \"0\" is not a whole number from 1 to 999"},
        {{"--config=c.xml", "--tanks=1", "--duration", "-1", "--duration", "5"},
         "--duration: \"-1\" is not a positive number of seconds"},
        {{"--config", "c.xml", "--tanks", "1", "--window=yes"}, "Unexpected value after '--window'."},
        {{"--config", "c.xml", "--tanks", "1", "c.xml"}, "c.xml: unknown option"},
        {{"-config", "c.xml", "-tanks", "1", "-bogus=1"}, "-bogus: unknown option"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunProgram(LEVRANO_STATION_PATH, c.args);
        EXPECT_EQ(2, run.exitCode) << c.mistake;
        EXPECT_EQ("levrano-station: " + c.mistake + "\n(--help lists the options)\n", run.err);
        EXPECT_EQ("", run.out);
    }
}

TEST(StationCommandLine, HelpAndVersionNeedNothingElse) {
    const ProgramRun help = RunProgram(LEVRANO_STATION_PATH, {"--tanks", "0", "--help"});
    EXPECT_EQ(0, help.exitCode) << help.err;
    EXPECT_THAT(help.out, testing::StartsWith("Usage: levrano-station --config FILE"));
    const ProgramRun version = RunProgram(LEVRANO_STATION_PATH, {"--version"});
    EXPECT_EQ(0, version.exitCode) << version.err;
    EXPECT_THAT(version.out, testing::MatchesRegex("levrano-station [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

}  // namespace
}  // namespace levrano::test
