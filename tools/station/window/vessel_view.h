// A tank drawn to scale from its calibration, side on: a horizontal cylinder as its length by its
// diameter, an upright tank as its diameter (from the cross-section) by a nominal height; product
// and water filled to their levels.
#pragma once

#include <QWidget>

#include "station/calibration.h"

namespace levrano::station {

class VesselView : public QWidget {
    Q_OBJECT
public:
    explicit VesselView(const Calibration& calibration, QWidget* parent = nullptr);

    // Levels in metres; a level without a reading is drawn empty.
    void SetLevels(double product, double water);
    // Width and height of the vessel in metres as drawn.
    QSizeF Extent() const;
    // The vessel's outline within the widget, for a width and height.
    QRectF Outline() const;

    static inline const QColor kProduct{224, 168, 48};
    static inline const QColor kWater{64, 128, 208};

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double HeightOf(double level) const;  // a level's height above the bottom, in pixels

    const Calibration calibration_;
    double product_ = 0, water_ = 0;
};

}  // namespace levrano::station
