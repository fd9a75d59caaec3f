# The station's window units, in-process.
target_link_libraries(${target} PRIVATE levrano_station_window)
