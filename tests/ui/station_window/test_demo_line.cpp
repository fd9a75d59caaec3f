// The window over a real line: the module loaded as the station loads it, three simulated probes
// as in `make demo`, the third falling silent. Its picture goes to LEVRANO_SCREENSHOT_DIR when that
// names a folder (e.g. docs/screenshots of the source tree). Two alarms are set to rise on it.
#include <QDir>

#include "gauge-sim/command_line.h"
#include "gauge-sim/simulator.h"
#include "serial/termios_port.h"
#include "support/locale_scope.h"
#include "support/test_host.h"
#include "window_fixture.h"

namespace levrano::station::test {
namespace {

using ::levrano::test::TestGaugeListener;

constexpr int kPatienceMs = 20'000;

// As scripts/demo, with the third probe silent sooner.
gauge_sim::SimulatorOptions DemoProbes() {
    gauge_sim::SimulatorOptions options;
    for (const char* probe : {"1:level=1.2,volume=18,ramp=0.004",
                              "2:level=2.6,water-level=0.04,temperature=11.8,density=748.3,ramp=-0.003",
                              "3:level=0.85,volume=9.6,silent-after=3"})
        for (const auto& settings : gauge_sim::ParseProbe(probe)) options.probes.push_back(settings);
    return options;
}

constexpr const char* kDemoConfig = R"(<?xml version="1.0" encoding="windows-1251"?>
<station>
  <port number="1" mode="9600N8" timeout="100" delay="150"/>
  <tanks default="false">
    <item tankid="1" address="1"/>
    <item tankid="2" address="2" hasV="false"/>
    <item tankid="3" address="3"/>
  </tanks>
</station>
)";

class DemoLine : public ::testing::Test {
protected:
    void SetUp() override {
        calibrations.Add("2=cylinder:3,10");  // as the demo gives it
        sim.Start();
        port = IntfPtr<ICPort>::Adopt(serial::OpenPortProvider(slave)->GetPort());
        app.SetPort(1, port.get());
        for (const TankRecord& tank : tanks) {
            const Calibration& calibration = calibrations.For(tank.number);
            app.AddTank(tank.id, tank.number, [calibration](double level) { return calibration.Volume(level); });
        }
        const ::levrano::test::TempConfigFile file(kDemoConfig);
        ::levrano::test::TestHost host(&app);
        module = library.LoadOrFail(file.Path(), host.AsInterface());
        ASSERT_TRUE(module);
        ASSERT_EQ(app.Registrations().size(), tanks.size());
    }

    void TearDown() override {
        app.FireStop();
        for (const auto& r : app.Registrations())
            if (const auto gauge = r.Service.Query<ITankGauge>()) gauge->RemoveListener(listener.AsInterface());
        module.Reset();
        app.ReleaseModuleObjects();
    }

    // Every state the module publishes goes to the window, as the station hands it over.
    void Watch(StationWindow& window) {
        listener.OnStateChanged = [this, &window](IInterface* gauge) {
            for (std::size_t i = 0; i < app.Registrations().size(); ++i) {
                if (app.Registrations()[i].Service.get() != gauge) continue;
                const auto tank = app.Registrations()[i].Service.Query<ITankGauge>();
                window.Publish(i, ReadingOf(IntfPtr<ITankState>::Adopt(tank->GetState()).get()));
            }
        };
        for (const auto& r : app.Registrations())
            r.Service.Query<ITankGauge>()->AddListener(listener.AsInterface());
    }

    const std::vector<TankRecord> tanks = {{1, 1}, {2, 2}, {3, 3}};  // ids as in the configuration
    CalibrationTable calibrations;
    gauge_sim::Simulator sim{DemoProbes()};
    const std::string slave = sim.OpenPseudoTerminal();
    ::levrano::test::LoadedModule library;
    ::levrano::test::TestOperatorApplication app;
    IntfPtr<ICPort> port;
    IntfPtr<IInterface> module;
    TestGaugeListener listener;
};

TEST_F(DemoLine, TilesFollowTheLineAndTheSilentProbeTurnsToNoLink) {
    ::levrano::test::LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Tank 1 fills past its high level; tank 3 stays without a valid reading.
    const AlarmSettings alarms = AlarmSettings::Parse("1.high-level = 1.2\nhigh-water = 0.1\nno-reading = 2\n");
    StationWindow window(tanks, calibrations, StaleAfter(tanks.size()), alarms);
    window.resize(1040, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Watch(window);
    app.FireStart();

    const auto tone = [&](std::size_t i) { return window.Tile(i)->CurrentTone(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return tone(0) == Tone::Valid && tone(1) == Tone::Valid; }, kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tone(2) == Tone::NoLink; }, kPatienceMs));
    EXPECT_EQ(Text(*window.Tile(2), "status"), QStringLiteral("Нет связи"));
    EXPECT_EQ(Text(*window.Tile(2), "level"), QStringLiteral("-"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Alarms().Active(2, AlarmKind::NoReading); }, kPatienceMs));
    EXPECT_TRUE(window.Alarms().Active(0, AlarmKind::HighLevel));
    EXPECT_FALSE(window.Alarms().Active(1, AlarmKind::HighWater));
    EXPECT_TRUE(Text(*window.Tile(1), "volume").endsWith(QStringLiteral(" m³")))
        << "the station's cylinder gives tank 2 its volume: " << Text(*window.Tile(1), "volume").toStdString();

    EXPECT_FALSE(window.TrendOf(2).Bands(Trend::Clock::now() - std::chrono::minutes(5), Trend::Clock::now()).empty())
        << "the silent probe's stretch is in its trend";

    const QString folder = QString::fromLocal8Bit(qgetenv("LEVRANO_SCREENSHOT_DIR"));
    if (folder.isEmpty()) return;
    // The silent tank's last minute, with its stretch without a valid reading.
    QTest::mouseClick(window.Tile(2), Qt::LeftButton);
    window.TrendPanel()->SetSpan(std::chrono::minutes(5));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("station-window.png"));
    EXPECT_TRUE(window.grab().save(path, "PNG")) << path.toStdString();
}

}  // namespace
}  // namespace levrano::station::test
