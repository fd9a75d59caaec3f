// One tank in the station's window: its number, status, the vessel with its layers and the
// values of its latest reading, on a colour that says whether the reading is live.
#pragma once

#include <QLabel>
#include <QWidget>
#include <array>

#include "station/station_database.h"
#include "station/window/tank_reading.h"
#include "station/window/vessel_view.h"

namespace levrano::station {

enum class Tone { Valid, Initializing, NoLink, LineFailure, OtherError, Stale };

QColor ToneColour(Tone tone);
Tone ToneOf(std::int32_t code);

class TankTile : public QWidget {
    Q_OBJECT
public:
    TankTile(const TankRecord& tank, const Calibration& calibration, QWidget* parent = nullptr);

    void Show(const TankReading& reading);
    // A tile whose reading is too old is drawn grey whatever its status.
    void SetStale(bool stale);
    // The names of the tank's active alarms; empty: none.
    void SetAlarms(const QString& names);

    Tone CurrentTone() const { return stale_ ? Tone::Stale : ToneOf(reading_.code); }
    std::int32_t Number() const { return number_; }

signals:
    void Chosen();  // clicked: its trend is wanted

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override { emit Chosen(); }

private:
    void ShowValues();

    const std::int32_t number_;
    TankReading reading_;
    bool stale_ = false;
    QLabel* status_;
    QLabel* alarms_;
    VesselView* vessel_;
    std::array<QLabel*, kQuantities> values_{};  // by Quantity
};

}  // namespace levrano::station
