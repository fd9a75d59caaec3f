// Alarms kept by the station's window: their limits from the key file, rising and clearing at
// their thresholds, on the tile and in the list.
#include <QListWidget>

#include "window_fixture.h"

namespace levrano::station::test {
namespace {

using namespace std::chrono_literals;
using Clock = AlarmKeeper::Clock;

TEST(AlarmFile, EveryTanksLimitsAndATanksOwn) {
    const AlarmSettings settings = AlarmSettings::Parse(
        "# limits\n"
        "high-level = 2.8\r\n"
        "low-level=0.3   # pump protection\n"
        "\n"
        "3.high-level = 1.5\n"
        "high-water = 0.05\n"
        "no-reading = 60\n");
    const AlarmLimits every = settings.For(1);
    EXPECT_EQ(every.highLevel, 2.8);
    EXPECT_EQ(every.lowLevel, 0.3);
    EXPECT_EQ(every.highWater, 0.05);
    EXPECT_EQ(every.noReading, 60s);
    const AlarmLimits third = settings.For(3);
    EXPECT_EQ(third.highLevel, 1.5);
    EXPECT_EQ(third.lowLevel, 0.3) << "what tank 3 does not set comes from every tank's";
    EXPECT_FALSE(AlarmSettings::Parse("").For(1).highLevel);
}

struct BadFile {
    const char* text;
    const char* error;
};

class AlarmFileErrors : public ::testing::TestWithParam<BadFile> {};

TEST_P(AlarmFileErrors, NameTheLineAndWhatIsWrong) {
    try {
        AlarmSettings::Parse(GetParam().text);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr(GetParam().error));
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, AlarmFileErrors,
                         ::testing::Values(BadFile{"high-level 2", "line 1: no \"=\""},
                                           BadFile{"\nhigh-level = 2,5", "line 2: \"2,5\" is not a number"},
                                           BadFile{"low-level = -1", "\"-1\" is not a number of 0 or more"},
                                           BadFile{"low-level = nan", "\"nan\""},
                                           BadFile{"high-levl = 2", "unknown key \"high-levl\""},
                                           BadFile{"x.high-level = 2", "\"x\" is not a tank number"}));

TEST(AlarmFile, AMissingFileIsNamed) {
    try {
        AlarmSettings::Load("/nonexistent/alarms.conf");
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("/nonexistent/alarms.conf"));
    }
}

struct Step {
    TankReading reading;
    bool high, low, water;
};

TEST(AlarmKeeper, LevelAlarmsRiseAndClearAtTheirThresholds) {
    const AlarmSettings settings = AlarmSettings::Parse("high-level = 2.5\nlow-level = 0.5\nhigh-water = 0.05\n");
    const auto t0 = Clock::now();
    AlarmKeeper keeper({1}, settings, t0);
    TankReading noWater = Valid(2.4, 24, 0.06);
    noWater.missing = 1u << static_cast<int>(Quantity::WaterLevel);
    const Step steps[] = {
        {Valid(1.0, 10, 0.01), false, false, false},
        {Valid(2.5, 25, 0.01), true, false, false},    // at the limit: rises
        {Valid(2.6, 26, 0.01), true, false, false},
        {Failed(20, "Нет связи"), true, false, false},  // no level: stays
        {Valid(2.499, 25, 0.05), false, false, true},  // back inside; water at its limit
        {noWater, false, false, true},               // water unknown: stays
        {Valid(0.5, 5, 0.049), false, true, false},
        {Valid(0.51, 5, 0.0), false, false, false},
    };
    int n = 0;
    for (const Step& step : steps) {
        keeper.Reading(0, step.reading, t0 + 1s * ++n);
        EXPECT_EQ(keeper.Active(0, AlarmKind::HighLevel), step.high) << "step " << n;
        EXPECT_EQ(keeper.Active(0, AlarmKind::LowLevel), step.low) << "step " << n;
        EXPECT_EQ(keeper.Active(0, AlarmKind::HighWater), step.water) << "step " << n;
    }
}

TEST(AlarmKeeper, EachChangeIsOneEvent) {
    AlarmKeeper keeper({1, 2}, AlarmSettings::Parse("high-level = 2"), Clock::now());
    const auto rise = keeper.Reading(1, Valid(3, 30), Clock::now());
    ASSERT_EQ(rise.size(), 1u);
    EXPECT_EQ(rise[0].tank, 1u);
    EXPECT_EQ(rise[0].kind, AlarmKind::HighLevel);
    EXPECT_TRUE(rise[0].raised);
    EXPECT_TRUE(keeper.Reading(1, Valid(3.1, 31), Clock::now()).empty()) << "already raised";
    const auto clear = keeper.Reading(1, Valid(1, 10), Clock::now());
    ASSERT_EQ(clear.size(), 1u);
    EXPECT_FALSE(clear[0].raised);
    EXPECT_FALSE(keeper.Active(0, AlarmKind::HighLevel));
}

TEST(AlarmKeeper, NoValidReadingForLongerThanItsTime) {
    const auto t0 = Clock::now();
    AlarmKeeper keeper({1, 2}, AlarmSettings::Parse("no-reading = 10\n2.no-reading = 30"), t0);
    EXPECT_TRUE(keeper.Tick(t0 + 10s).empty()) << "not longer yet";
    keeper.Reading(0, Failed(20, "Нет связи"), t0 + 5s);  // not valid: the time runs on
    const auto due = keeper.Tick(t0 + 11s);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].tank, 0u);
    EXPECT_EQ(due[0].kind, AlarmKind::NoReading);
    EXPECT_FALSE(keeper.Active(1, AlarmKind::NoReading)) << "tank 2 waits 30 s";

    keeper.Reading(0, Valid(1, 10), t0 + 12s);
    EXPECT_FALSE(keeper.Active(0, AlarmKind::NoReading)) << "a valid reading clears it";
    EXPECT_TRUE(keeper.Tick(t0 + 22s).empty());
    EXPECT_EQ(keeper.Tick(t0 + 22s + 1ms).size(), 1u) << "10 s after the last valid reading";
}

TEST(WindowAlarms, ShownOnTheTileAndListedWithTheirTank) {
    StationWindow window(Tanks(2), CalibrationTable(), 60s, AlarmSettings::Parse("2.high-level = 2"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto t0 = Clock::now();
    window.Show(0, Valid(3, 30), t0);
    window.Show(1, Valid(2.2, 22), t0);
    const QLabel* tileAlarms = window.Tile(1)->findChild<QLabel*>(QStringLiteral("alarms"));
    ASSERT_NE(tileAlarms, nullptr);
    EXPECT_TRUE(tileAlarms->isVisible());
    EXPECT_EQ(tileAlarms->text(), QStringLiteral("high level"));
    EXPECT_TRUE(window.Tile(0)->findChild<QLabel*>(QStringLiteral("alarms"))->isHidden()) << "tank 1 has no limit";
    ASSERT_EQ(window.AlarmList()->count(), 1);
    EXPECT_TRUE(window.AlarmList()->item(0)->text().endsWith(QStringLiteral(" tank 2: high level raised")))
        << window.AlarmList()->item(0)->text().toStdString();

    window.Show(1, Valid(1.9, 19), t0 + 1s);
    EXPECT_TRUE(tileAlarms->isHidden());
    ASSERT_EQ(window.AlarmList()->count(), 2);
    EXPECT_TRUE(window.AlarmList()->item(0)->text().endsWith(QStringLiteral(" tank 2: high level cleared")))
        << "newest first";
}

TEST(WindowAlarms, NoReadingAlarmRisesWithTheAgeCheck) {
    StationWindow window(Tanks(1), CalibrationTable(), 60s, AlarmSettings::Parse("no-reading = 5"));
    window.CheckAges(Clock::now() + 6s);
    ASSERT_EQ(window.AlarmList()->count(), 1);
    EXPECT_TRUE(window.AlarmList()->item(0)->text().endsWith(QStringLiteral(" tank 1: no valid reading raised")));
    EXPECT_EQ(window.Tile(0)->findChild<QLabel*>(QStringLiteral("alarms"))->text(), QStringLiteral("no valid reading"));
}

}  // namespace
}  // namespace levrano::station::test
