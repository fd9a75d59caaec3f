// The station's live table on a terminal: it never wraps (a redraw in place would overlap
// itself), and a failed tank stands out in colour unless colour is off.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "host/cp1251.h"
#include "host/intf_ptr.h"
#include "operator/tank_state.h"
#include "station/tank_table.h"

namespace levrano {
namespace {

using station::TankRecord;
using station::TankTable;

constexpr std::string_view kRed = "\x1b[31m";

// Characters of a UTF-8 line, what a terminal column counts.
std::size_t Characters(const std::string& utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The lines drawn, with the cursor and line-clearing sequences taken out.
std::vector<std::string> Lines(const std::string& drawn) {
    std::vector<std::string> lines;
    std::istringstream in(drawn);
    for (std::string line; std::getline(in, line);) {
        for (const char* sequence : {"\x1b[2K", "\x1b[31m", "\x1b[0m"})
            for (std::size_t at; (at = line.find(sequence)) != std::string::npos;) line.erase(at, std::strlen(sequence));
        lines.push_back(line);
    }
    return lines;
}

struct TableOnScreen {
    explicit TableOnScreen(int columns, bool colour = true) {
        table.SetTerminalLook({[columns] { return columns; }, colour});
        const TTankValues values{1.23456, 23.456, 0.0152, 0.12, 835.12, 15.3, 19588.57};
        table.SetAddress(1, 1);
        table.SetAddress(2, 2);
        table.Update(0, IntfPtr<ITankState>::Adopt(NewTankState(0, "", values)).get());
        // The longest status the module gives, so that the status column overflows too.
        table.Update(1, IntfPtr<ITankState>::Adopt(NewTankState(3, std::string(34, 'x'))).get());
        // A port whose device is gone is named under the table, by a path longer than most lines.
        table.SetUnavailablePorts({"2 (/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0)"});
        table.Show();
    }
    std::ostringstream out;
    TankTable table{std::vector<TankRecord>{{12, 1}, {15, 2}, {17, 3}}, out, true};
};

TEST(TankTable, EveryLineFitsTheTerminalAndTheMostWantedValuesStay) {
    struct Case {
        int columns;
        std::vector<std::string> headings;  // the value columns shown
    };
    const Case cases[] = {
        {80, {"Level m", "Volume m3", "Density", "Temp C"}},
        {100, {"Level m", "Volume m3", "Water m", "Density", "Temp C", "Mass kg"}},
        {120, {"Level m", "Volume m3", "Water m", "Water m3", "Density", "Temp C", "Mass kg"}},
        {40, {}},
    };
    for (const Case& c : cases) {
        TableOnScreen screen(c.columns);
        const std::vector<std::string> lines = Lines(screen.out.str());
        ASSERT_EQ(lines.size(), 5u) << c.columns;  // header, three tanks, the unavailable ports
        for (const std::string& line : lines)
            EXPECT_LT(Characters(line), static_cast<std::size_t>(c.columns)) << c.columns << ": " << line;
        std::istringstream header(lines[0]);
        std::string all;
        for (std::string word; header >> word;) all += word + " ";
        std::string expected = "Tank Probe Status ";
        for (const std::string& heading : c.headings) expected += heading + " ";
        EXPECT_EQ(all, expected) << c.columns;
        if (!c.headings.empty()) {
            EXPECT_NE(lines[1].find("1.23456"), std::string::npos) << lines[1];
        }
        EXPECT_EQ(lines[4].rfind("unavailable port 2 (/dev/", 0), 0u) << lines[4];
    }
}

TEST(TankTable, OnlyAFailedTankIsRedAndOnlyWithColourOn) {
    for (const bool colour : {true, false}) {
        TableOnScreen screen(80, colour);
        std::istringstream in(screen.out.str());
        std::vector<bool> red;
        for (std::string line; std::getline(in, line);) red.push_back(line.find(kRed) != std::string::npos);
        // Header, served tank, failed tank, tank not served, unavailable ports.
        EXPECT_EQ(red, std::vector<bool>({false, false, colour, false, false})) << "colour " << colour;
    }
}

// Piped output is for reading back: all seven values, whatever the terminal's width.
TEST(TankTable, PrintedRowsKeepEveryColumn) {
    TableOnScreen screen(80);
    std::istringstream row(screen.table.RowText(0));
    std::vector<std::string> words;
    for (std::string word; row >> word;) words.push_back(word);
    EXPECT_EQ(words, std::vector<std::string>({"1", "1", "OK", "1.23456", "23.456", "0.01520", "0.120", "835.12", "15.3",
                                               "19588.57"}));
}

}  // namespace
}  // namespace levrano
