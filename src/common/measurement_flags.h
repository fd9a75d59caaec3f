// What a probe measures: the five "has…" flags of a tank entry, carried unchanged from the
// configuration file through the dialog's entries to the probe's record.
#pragma once

namespace levrano {

// A tank entry that names none of them measures everything.
struct TMeasurementFlags {
    bool HasH = true;  // level
    bool HasV = true;  // volume
    bool HasD = true;  // density
    bool HasW = true;  // water
    bool HasT = true;  // temperature

    bool Any() const { return HasH || HasV || HasD || HasW || HasT; }

    friend bool operator==(const TMeasurementFlags&, const TMeasurementFlags&) = default;
};

}  // namespace levrano
