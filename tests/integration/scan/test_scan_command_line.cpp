// levrano-scan's command line where a general parser could read it otherwise than the tool always
// has: repeated options, values given with "=", values after switches, stray arguments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>

#include "scan/command_line.h"

namespace levrano::test {
namespace {

std::string MistakeIn(const std::vector<std::string>& args) {
    try {
        scan::ParseCommandLine(args);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "<accepted>";
}

TEST(ScanCommandLine, EveryValueOfARepeatedOptionIsCheckedAndTheLastHolds) {
    const scan::CommandLine line = scan::ParseCommandLine(
        {"--port=/dev/ttyS0", "--timeout", "500", "--timeout=300", "--addresses", "1-5", "--addresses", "7", "-json"});
    EXPECT_EQ("/dev/ttyS0", line.port);
    EXPECT_EQ(300, line.timeoutMs);
    EXPECT_EQ(7, line.firstAddress);
    EXPECT_EQ(7, line.lastAddress);
    EXPECT_TRUE(line.json);
    EXPECT_FALSE(line.trace);

    struct Case {
        std::vector<std::string> args;
        std::string mistake;
    };
    const Case cases[] = {
        {{"--port", "/dev/ttyS0", "--timeout", "0", "--timeout", "300"},
         "--timeout: \"0\" is not a whole number from 1 to 60000"},
        {{"--port", "/dev/ttyS0", "--mode", "19200N8", "--mode", "auto"},
         "--mode: \"19200N8\" is not 9600N8, 9600E7, 9600O7 or auto"},
        {{"--port", "/dev/ttyS0", "--json=yes"}, "Unexpected value after '--json'."},
        {{"--port", "/dev/ttyS0", "/dev/ttyS1"}, "/dev/ttyS1: unknown option"},
        {{"--port", "/dev/ttyS0", "--write-config"}, "--write-config: needs a value"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.mistake, MistakeIn(c.args)) << testing::PrintToString(c.args);
}

TEST(ScanProgram, NamesItselfOnceAndTellsItsVersion) {
    QProcess scan;
    scan.start(LEVRANO_SCAN_PATH, {"--json"});
    ASSERT_TRUE(scan.waitForFinished(20'000));
    EXPECT_EQ(2, scan.exitCode());
    EXPECT_EQ("levrano-scan: no line: give --port DEVICE\n(--help lists the options)\n",
              scan.readAllStandardError().toStdString());

    scan.start(LEVRANO_SCAN_PATH, {"--version"});
    ASSERT_TRUE(scan.waitForFinished(20'000));
    EXPECT_EQ(0, scan.exitCode());
    EXPECT_THAT(scan.readAllStandardOutput().toStdString(),
                testing::MatchesRegex("levrano-scan [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

}  // namespace
}  // namespace levrano::test
