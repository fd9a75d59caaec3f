# The station's reading history, in-process, on embedded Firebird files of the tests' own.
target_link_libraries(${target} PRIVATE levrano_station_history)
