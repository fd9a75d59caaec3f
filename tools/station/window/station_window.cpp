#include "station/window/station_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace levrano::station {

namespace {

// Up to four tanks side by side, then a roughly square grid (99 tanks: 10 columns).
int ColumnsFor(std::size_t tanks) {
    const int square = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(tanks))));
    return std::max(1, std::min(static_cast<int>(tanks), std::max(4, square)));
}

}  // namespace

StationWindow::StationWindow(const std::vector<TankRecord>& tanks, const CalibrationTable& calibrations,
                             Clock::duration staleAfter, QWidget* parent)
    : QWidget(parent),
      published_(tanks.size(), Clock::now()),
      staleAfter_(staleAfter),
      columns_(ColumnsFor(tanks.size())) {
    setWindowTitle(QStringLiteral("levrano-station"));
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    for (std::size_t i = 0; i < tanks.size(); ++i) {
        auto* tile = new TankTile(tanks[i], calibrations.For(tanks[i].number), grid);
        const int position = static_cast<int>(i);
        layout->addWidget(tile, position / columns_, position % columns_);
        tiles_.push_back(tile);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(grid);
    scroll->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    staleCheck_.setInterval(500);
    connect(&staleCheck_, &QTimer::timeout, this, [this] { MarkStale(Clock::now()); });
    staleCheck_.start();
}

void StationWindow::Publish(std::size_t tank, const TankReading& reading) {
    const Clock::time_point at = Clock::now();
    QMetaObject::invokeMethod(this, [this, tank, reading, at] { Show(tank, reading, at); }, Qt::QueuedConnection);
}

void StationWindow::Show(std::size_t tank, const TankReading& reading, Clock::time_point at) {
    if (tank >= tiles_.size()) return;
    published_[tank] = at;
    tiles_[tank]->Show(reading);
    tiles_[tank]->SetStale(false);
}

void StationWindow::MarkStale(Clock::time_point now) {
    for (std::size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->SetStale(now - published_[i] > staleAfter_);
}

void StationWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit Closed();
}

StationWindow::Clock::duration StaleAfter(std::size_t tanks) {
    constexpr std::chrono::milliseconds kPoll{300 + 500};
    return 3 * std::max<std::size_t>(1, tanks) * kPoll;
}

std::unique_ptr<StationWindow> OpenStationWindow(const std::vector<TankRecord>& tanks,
                                                 const CalibrationTable& calibrations, QCoreApplication& app) {
    auto window = std::make_unique<StationWindow>(tanks, calibrations, StaleAfter(tanks.size()));
    QObject::connect(window.get(), &StationWindow::Closed, &app, &QCoreApplication::quit);
    window->resize(window->sizeHint().expandedTo(QSize(800, 500)));
    window->show();
    return window;
}

}  // namespace levrano::station
