# Steinberg's VST3 validator, in its extensive mode, as one test of the built bundle.
# The validator is built once from Debian's vst3sdk source and cached per user.
option(ZELPAD_VALIDATE "Run Steinberg's VST3 validator as part of the tests" ON)

if(ZELPAD_VALIDATE)
    set(ZELPAD_VST3_VALIDATOR "" CACHE FILEPATH "Steinberg's validator; empty: build it from Debian's vst3sdk source")
    if(NOT ZELPAD_VST3_VALIDATOR)
        execute_process(
            COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fetch-validator.sh"
            OUTPUT_VARIABLE fetched_validator
            OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE fetch_result)
        if(NOT fetch_result EQUAL 0 OR NOT EXISTS "${fetched_validator}")
            message(FATAL_ERROR "Could not build the VST3 validator; set ZELPAD_VST3_VALIDATOR or ZELPAD_VALIDATE=OFF")
        endif()
        set(ZELPAD_VST3_VALIDATOR "${fetched_validator}" CACHE FILEPATH "Steinberg's validator" FORCE)
    endif()

    add_test(NAME vst3_validator_extensive COMMAND "${ZELPAD_VST3_VALIDATOR}" -e "${ZELPAD_VST3_BUNDLE}")
    # The validator exits 0 only when every test passed; the summary line must say so too.
    set_tests_properties(vst3_validator_extensive PROPERTIES
        PASS_REGULAR_EXPRESSION "Result: [0-9]+ tests passed, 0 tests failed"
        TIMEOUT 300)
endif()
