// The simulator's command line where a general parser could read it otherwise than the tool
// always has: repeated options, values given with "=", values after switches, stray arguments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gauge-sim/command_line.h"

namespace levrano::gauge_sim {
namespace {

std::string MistakeIn(const std::vector<std::string>& args) {
    try {
        ParseCommandLine(args);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "<accepted>";
}

TEST(SimulatorCommandLine, EveryValueOfARepeatedOptionIsCheckedAndTheLastHolds) {
    const CommandLine line = ParseCommandLine({"--chunk=8", "--mode", "9600E7", "--mode=9600O7", "--probe=1-2",
                                               "--chunk", "16", "--probe", "5", "-trace"});
    EXPECT_EQ(16, line.chunk);
    EXPECT_EQ(serial::Parity::Odd, line.format.parity);
    ASSERT_EQ(3u, line.probes.size());
    EXPECT_EQ(5, line.probes[2].address);
    EXPECT_TRUE(line.trace);

    struct Case {
        std::vector<std::string> args;
        std::string mistake;
    };
    const Case cases[] = {
        {{"--chunk", "0", "--chunk", "4", "--probe", "1"}, "--chunk: \"0\" is not a whole number from 1 to 4096"},
        {{"--mode", "9600X9", "--mode", "9600N8", "--probe", "1"},
         "frame format \"9600X9\": expected BAUD, N, E or O, then 7 or 8 (e.g. 9600N8, 9600E7)"},
        {{"--probe", "1", "--probe", "0"}, "--probe 0: \"0\" is not a whole number from 1 to 99"},
        {{"--probe", "1", "--trace=yes"}, "Unexpected value after '--trace'."},
        {{"--probe", "1", "7"}, "7: unknown option"},
        {{"--probe", "1", "--device"}, "--device: needs a value"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.mistake, MistakeIn(c.args)) << testing::PrintToString(c.args);
}

TEST(SimulatorCommandLine, HelpAndVersionNeedNoProbe) {
    EXPECT_EQ(cli::Asked::Help, ParseCommandLine({"--help"}).asked);
    EXPECT_EQ(cli::Asked::Version, ParseCommandLine({"--version"}).asked);
}

// The simulator's exit status and what it wrote on `stream` (1 or 2). Through the shell, as
// SimulatorProgram.HelpAndBadOptions runs it: QProcess's clone() is beyond ThreadSanitizer, which
// runs this program too.
struct SimulatorRun {
    int status = -1;
    std::string text;
};

SimulatorRun RunSimulator(const std::string& arguments, int stream) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("levrano-sim-" + std::to_string(::getpid()) + ".txt");
    const std::string program = LEVRANO_BINARY_DIR "/tools/gauge-sim/levrano-gauge-sim";
    const int status =
        std::system((program + " " + arguments + " " + std::to_string(stream) + "> " + file.string()).c_str());
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(file);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

TEST(SimulatorProgram, NamesItselfOnceAndTellsItsVersion) {
    const SimulatorRun mistake = RunSimulator("--trace", 2);
    EXPECT_EQ(2, mistake.status);
    EXPECT_EQ("levrano-gauge-sim: no probe: give at least one --probe\n(--help lists the options)\n", mistake.text);

    const SimulatorRun version = RunSimulator("--version", 1);
    EXPECT_EQ(0, version.status);
    EXPECT_THAT(version.text, testing::MatchesRegex("levrano-gauge-sim [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

}  // namespace
}  // namespace levrano::gauge_sim
