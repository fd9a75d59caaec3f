// The tank editing dialog "Редактирование": one tank's probe address and measured parameters,
// edited in memory.
#pragma once

#include <cstdint>

#include "common/measurement_flags.h"

class QWidget;

namespace levrano {

// One row of the configuration dialog's tank list.
struct TTankEntry {
    std::int32_t TankId = 0;   // column "TankId"
    std::int32_t Number = 0;   // column "Number", the row's caption
    std::int32_t Address = 0;  // probe address; 0 or less: no probe
    TMeasurementFlags Measures;

    friend bool operator==(const TTankEntry&, const TTankEntry&) = default;
};

// Shows the dialog modally over `owner`. True when the user confirmed with "ОК"; only then is
// `entry` updated.
bool EditTank(TTankEntry& entry, QWidget* owner);

}  // namespace levrano
