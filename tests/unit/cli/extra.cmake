# The tools' shared command line, in-process.
target_link_libraries(${target} PRIVATE levrano_cli)
target_compile_definitions(${target} PRIVATE LEVRANO_VERSION="${PROJECT_VERSION}")
