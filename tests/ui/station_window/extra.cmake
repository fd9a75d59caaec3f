# The station's window units, in-process.
target_link_libraries(${target} PRIVATE levrano_station_window)
# The demo's line: the probe simulator and the termios port service.
target_link_libraries(${target} PRIVATE levrano_gauge_sim_lib levrano_serial)
