// The station's window through its widgets: a tile per configured tank, texts and colours that
// follow the published states, tiles that grey out when their state grows old.
#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <set>
#include <thread>

#include "support/locale_scope.h"
#include "window_fixture.h"

namespace levrano::station::test {
namespace {

using namespace std::chrono_literals;
constexpr auto kStaleAfter = 6s;

struct GridCase {
    int tanks;
    int columns;
};

class WindowGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(WindowGrid, OneTilePerTankInItsOwnCell) {
    const GridCase c = GetParam();
    StationWindow window(Tanks(c.tanks), CalibrationTable(), kStaleAfter);
    ASSERT_EQ(window.TileCount(), static_cast<std::size_t>(c.tanks));
    EXPECT_EQ(window.Columns(), c.columns);
    EXPECT_EQ(window.findChildren<TankTile*>().size(), c.tanks);
    window.resize(1200, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::set<std::pair<int, int>> cells;
    for (std::size_t i = 0; i < window.TileCount(); ++i) {
        TankTile* tile = window.Tile(i);
        EXPECT_EQ(Text(*tile, "number"), QStringLiteral("Tank %1").arg(i + 1));
        EXPECT_EQ(tile->CurrentTone(), Tone::Initializing) << "tank " << i + 1;
        cells.insert({tile->x(), tile->y()});
    }
    EXPECT_EQ(cells.size(), static_cast<std::size_t>(c.tanks)) << "two tiles share a place";
}

INSTANTIATE_TEST_SUITE_P(Counts, WindowGrid,
                         ::testing::Values(GridCase{1, 1}, GridCase{3, 3}, GridCase{4, 4}, GridCase{20, 5},
                                           GridCase{99, 10}));

struct StatusCase {
    const char* name;
    TankReading reading;
    Tone tone;
    const char* status;
    const char* level;  // in the C locale
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class TileStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(TileStatus, TextsAndColourFollowThePublishedState) {
    const StatusCase& c = GetParam();
    ::levrano::test::LocaleScope locale(QLocale::c());
    StationWindow window(Tanks(3), CalibrationTable(), kStaleAfter);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto now = StationWindow::Clock::now();
    window.Show(0, Valid(1.5, 15), now);
    window.Show(1, c.reading, now);
    TankTile& tile = *window.Tile(1);
    EXPECT_EQ(tile.CurrentTone(), c.tone);
    EXPECT_EQ(Painted(tile), ToneColour(c.tone));
    EXPECT_EQ(Text(tile, "status"), QString::fromUtf8(c.status));
    EXPECT_EQ(Text(tile, "level"), QString::fromUtf8(c.level));
    // The other tiles keep their own states.
    EXPECT_EQ(window.Tile(0)->CurrentTone(), Tone::Valid);
    EXPECT_EQ(window.Tile(2)->CurrentTone(), Tone::Initializing);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, TileStatus,
    ::testing::Values(StatusCase{"Valid", Valid(1.2, 18), Tone::Valid, "OK", "1.200 m"},
                      StatusCase{"Initializing", Failed(10, "Инициализация"), Tone::Initializing, "Инициализация", "-"},
                      StatusCase{"NoLink", Failed(20, "Нет связи"), Tone::NoLink, "Нет связи", "-"},
                      StatusCase{"LineFailure", Failed(30, "Сбой по линии связи"), Tone::LineFailure,
                                 "Сбой по линии связи", "-"},
                      StatusCase{"Calibration", Failed(40, "Ошибка градуировки"), Tone::OtherError,
                                 "Ошибка градуировки", "-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TileColours, EveryToneHasAColourOfItsOwn) {
    const Tone tones[] = {Tone::Valid, Tone::Initializing, Tone::NoLink, Tone::LineFailure, Tone::OtherError,
                          Tone::Stale};
    std::set<QRgb> colours;
    for (Tone tone : tones) colours.insert(ToneColour(tone).rgb());
    EXPECT_EQ(colours.size(), std::size(tones));
}

TEST(TileValues, EveryValueWithItsUnitAndMissingOnesAsADash) {
    ::levrano::test::LocaleScope locale(QLocale::c());
    StationWindow window(Tanks(1), CalibrationTable(), kStaleAfter);
    TankReading reading = Valid(2.6, 26.125, 0.04, 748.25, 11.8, 19549);
    reading.missing = 1u << static_cast<int>(Quantity::Density);
    window.Show(0, reading, StationWindow::Clock::now());
    const TankTile& tile = *window.Tile(0);
    EXPECT_EQ(Text(tile, "level"), "2.600 m");
    EXPECT_EQ(Text(tile, "volume"), "26.125 m³");
    EXPECT_EQ(Text(tile, "water"), "0.040 m");
    EXPECT_EQ(Text(tile, "waterVolume"), "0.400 m³");
    EXPECT_EQ(Text(tile, "density"), "-");
    EXPECT_EQ(Text(tile, "temperature"), "11.8 °C");
    EXPECT_EQ(Text(tile, "mass"), "19549 kg");
}

TEST(TileValues, NumbersFollowTheUsersLocale) {
    ::levrano::test::LocaleScope locale(QLocale(QLocale::German, QLocale::Germany));
    StationWindow window(Tanks(1), CalibrationTable(), kStaleAfter);
    window.Show(0, Valid(1.25, 1234.5), StationWindow::Clock::now());
    EXPECT_EQ(Text(*window.Tile(0), "level"), "1,250 m");
    EXPECT_EQ(Text(*window.Tile(0), "volume"), "1.234,500 m³");
}

TEST(TileAge, GreysOutAfterThreePassesAndRevivesWithTheNextState) {
    StationWindow window(Tanks(2), CalibrationTable(), kStaleAfter);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto t0 = StationWindow::Clock::now();
    window.Show(0, Valid(1, 10), t0);
    window.Show(1, Failed(20, "Нет связи"), t0);

    window.CheckAges(t0 + kStaleAfter - 1ms);
    EXPECT_EQ(window.Tile(0)->CurrentTone(), Tone::Valid);
    EXPECT_EQ(window.Tile(1)->CurrentTone(), Tone::NoLink);

    window.CheckAges(t0 + kStaleAfter + 1ms);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(window.Tile(i)->CurrentTone(), Tone::Stale) << "tank " << i + 1;
        EXPECT_EQ(Painted(*window.Tile(i)), ToneColour(Tone::Stale)) << "tank " << i + 1;
    }
    EXPECT_EQ(Text(*window.Tile(0), "level"), "1.000 m") << "a grey tile still shows its last reading";

    window.Show(0, Valid(1.1, 11), t0 + kStaleAfter + 2ms);
    EXPECT_EQ(window.Tile(0)->CurrentTone(), Tone::Valid);
    EXPECT_EQ(window.Tile(1)->CurrentTone(), Tone::Stale);
}

TEST(StaleAfter, ThreePassesOfEveryTankOnTheLine) {
    EXPECT_EQ(StaleAfter(1), 3 * 800ms);
    EXPECT_EQ(StaleAfter(3), 3 * 3 * 800ms);
}

TEST(WindowThreads, StatesPublishedOnAnotherThreadReachTheirTile) {
    StationWindow window(Tanks(3), CalibrationTable(), kStaleAfter);
    std::thread publisher([&] {
        window.Publish(2, Failed(30, "Сбой по линии связи"));
        window.Publish(7, Valid(1, 1));  // no such tank: ignored
    });
    publisher.join();
    EXPECT_EQ(window.Tile(2)->CurrentTone(), Tone::Initializing) << "shown before the window's thread ran";
    QTRY_COMPARE_WITH_TIMEOUT(window.Tile(2)->CurrentTone(), Tone::LineFailure, 5000);
    EXPECT_EQ(window.Tile(0)->CurrentTone(), Tone::Initializing);
}

TEST(WindowClose, ClosingTheWindowQuitsTheEventLoop) {
    // Only the window's own wiring may end the loop here, not Qt's last-window rule.
    QApplication::setQuitOnLastWindowClosed(false);
    auto window = OpenStationWindow(Tanks(2), CalibrationTable(), AlarmSettings(), *QCoreApplication::instance());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy closed(window.get(), &StationWindow::Closed);
    bool hung = false;
    QTimer::singleShot(0, window.get(), &QWidget::close);
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] {
        hung = true;
        QCoreApplication::quit();
    });
    safety.start(5000);
    QCoreApplication::exec();
    QApplication::setQuitOnLastWindowClosed(true);
    EXPECT_FALSE(hung) << "the event loop went on after the window closed";
    EXPECT_EQ(closed.count(), 1);
}

}  // namespace
}  // namespace levrano::station::test

namespace levrano::station::test {
namespace {

struct DisplayCase {
    const char* qpa;
    const char* x11;
    const char* wayland;
    bool available;
};

class WindowDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(WindowDisplay, NeedsADisplayOrAChosenPlatform) {
    const DisplayCase c = GetParam();
    const auto environment = [&](const char* name) -> const char* {
        const std::string n = name;
        return n == "QT_QPA_PLATFORM" ? c.qpa : n == "DISPLAY" ? c.x11 : n == "WAYLAND_DISPLAY" ? c.wayland : nullptr;
    };
    EXPECT_EQ(DisplayAvailable(environment), c.available);
}

INSTANTIATE_TEST_SUITE_P(Environments, WindowDisplay,
                         ::testing::Values(DisplayCase{nullptr, nullptr, nullptr, false},
                                           DisplayCase{"", "", "", false},
                                           DisplayCase{nullptr, ":0", nullptr, true},
                                           DisplayCase{nullptr, nullptr, "wayland-0", true},
                                           DisplayCase{"offscreen", nullptr, nullptr, true}));

}  // namespace
}  // namespace levrano::station::test
