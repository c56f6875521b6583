# Allocations that fail on the tests' word (caches that cannot grow).
include(${PROJECT_SOURCE_DIR}/tests/support/failing_malloc.cmake)
zolt_use_failing_malloc(${target})
