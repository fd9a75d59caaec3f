// Tank entries of the configuration that name no tank of the station: the module serves nothing
// for them and says no more than that the tanks are not served, so the station names them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "station/station_database.h"

namespace levrano::station {

// The "tankid" values of the file's tank entries that no station tank has, in file order; none
// while the file serves the tanks by position (then the entries are not read).
std::vector<std::string> ForeignTankIds(std::string_view configText, const std::vector<TankRecord>& tanks);

// The warning for the file at `path`, or empty. `tanksFrom` says where the station's tanks come
// from, for the user to look there.
std::string ForeignTankIdsWarning(const std::string& path, const std::vector<TankRecord>& tanks,
                                  const std::string& tanksFrom);

}  // namespace levrano::station
