# Steinberg's VST3 validator, in its extensive mode, as one test of the built bundle.
# The validator is built once from Debian's vst3sdk source and cached per user, when the tests
# are built.
option(ZELPAD_VALIDATE "Run Steinberg's VST3 validator as part of the tests" ON)

if(ZELPAD_VALIDATE)
    set(ZELPAD_VST3_VALIDATOR "" CACHE FILEPATH "Steinberg's validator; empty: build it from Debian's vst3sdk source")
    set(validator "${ZELPAD_VST3_VALIDATOR}")
    if(validator STREQUAL "")
        # Fetched with the tests' build, not at configure time: what make install and make demo
        # build does not need it.
        set(validator "${CMAKE_BINARY_DIR}/vst3-validator")
        add_custom_command(OUTPUT "${validator}"
            COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/link-validator.sh" "${validator}"
            COMMENT "Steinberg's VST3 validator, from Debian's vst3sdk source (built once per user)"
            VERBATIM)
        add_custom_target(vst3_validator ALL DEPENDS "${validator}")
    endif()

    add_test(NAME vst3_validator_extensive COMMAND "${ZELPAD_TEST_LAUNCHER}" "${validator}" -e "${ZELPAD_VST3_BUNDLE}")
    # The validator exits 0 only when every test passed; the summary line must say so too.
    set_tests_properties(vst3_validator_extensive PROPERTIES
        PASS_REGULAR_EXPRESSION "Result: [0-9]+ tests passed, 0 tests failed"
        TIMEOUT 300)
endif()
