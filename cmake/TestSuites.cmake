# GoogleTest suites, each run through ZELPAD_TEST_LAUNCHER (and, in a cross build, the
# emulator): zelpad_add_test_suite(<name> SOURCES <files...> LIBRARIES <targets...> [RESOURCE_LOCK <resource>]).
# A cross build compiles GoogleTest (GTest::gtest, GTest::gtest_main) for its target from
# Debian's sources (libgtest-dev).
if(CMAKE_CROSSCOMPILING)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Every test runs through this, with a home and XDG folders of its own.
set(ZELPAD_TEST_LAUNCHER "${PROJECT_SOURCE_DIR}/scripts/with-scratch-home.sh")
set(test_suite_runner "${ZELPAD_TEST_LAUNCHER}" ${CMAKE_CROSSCOMPILING_EMULATOR})

# ctest -j never runs two tests that lock the same resource at once: suites that put windows
# on the shared X display lock "desktop", so one suite's windows cannot spoil another's.
function(zelpad_add_test_suite name)
    cmake_parse_arguments(SUITE "" "RESOURCE_LOCK" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${SUITE_SOURCES})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE ${SUITE_LIBRARIES})
    zelpad_strict_warnings(${name})
    # GoogleTest's discovery runs each test through the target's emulator.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${test_suite_runner}")
    set(properties TIMEOUT 600)
    if(SUITE_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK ${SUITE_RESOURCE_LOCK})
    endif()
    gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
endfunction()
