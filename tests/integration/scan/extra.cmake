# levrano-scan against the probe simulator on pseudo-terminals: in-process through its library,
# and as the program.
target_link_libraries(${target} PRIVATE levrano_scan_lib levrano_serial levrano_gauge_sim_lib)
add_dependencies(${target} levrano-scan)
target_compile_definitions(${target} PRIVATE LEVRANO_SCAN_PATH="$<TARGET_FILE:levrano-scan>")
# The configuration it writes is tried on the reference station.
add_dependencies(${target} levrano-station)
target_compile_definitions(${target} PRIVATE LEVRANO_STATION_PATH="$<TARGET_FILE:levrano-station>")
