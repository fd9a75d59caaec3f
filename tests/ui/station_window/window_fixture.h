// A station window over a few tanks, and what its tiles show: their labels' texts and the colour
// they are painted on.
#pragma once

#include <QLabel>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "station/window/station_window.h"

namespace levrano::station::test {

inline std::vector<TankRecord> Tanks(int count) {
    std::vector<TankRecord> tanks;
    for (int i = 1; i <= count; ++i) tanks.push_back({100 + i, i});
    return tanks;
}

inline TankReading Valid(double level, double volume, double water = 0.04, double density = 748.3,
                         double temperature = 11.8, double mass = 0) {
    TankReading r;
    r.code = 0;
    const double values[kQuantities] = {level, volume, water, water * 10, density, temperature, mass};
    std::copy(std::begin(values), std::end(values), r.values);
    return r;
}

inline TankReading Failed(std::int32_t code, const char* utf8) {
    TankReading r;
    r.code = code;
    r.status = utf8;
    return r;
}

inline QString Text(const QWidget& tile, const char* label) {
    const auto* found = tile.findChild<QLabel*>(QLatin1String(label));
    if (!found) {
        ADD_FAILURE() << "no label " << label;
        return {};
    }
    return found->text();
}

// The colour the tile is painted on, read back from its picture (a corner no child covers).
inline QColor Painted(QWidget& tile) { return tile.grab().toImage().pixelColor(2, 2); }

}  // namespace levrano::station::test
