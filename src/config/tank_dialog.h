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

// How the module's dialogs end: "ОК" gives QDialog::Accepted (1); leaving without it gives a result
// of its own for "Отмена" (and the keys that press it) and for the window's close box.
inline constexpr int kResultCancel = 2;
inline constexpr int kResultCloseBox = -1;

// Shows the dialog modally over `owner`. True when the user confirmed with "ОК"; only then is
// `entry` updated.
bool EditTank(TTankEntry& entry, QWidget* owner);

}  // namespace levrano
