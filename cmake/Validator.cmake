# Steinberg's VST3 validator, in its extensive mode, as one test of the built bundle.
# The validator is built once from Debian's vst3sdk source and cached per user.
option(ZELPAD_VALIDATE "Run Steinberg's VST3 validator as part of the tests" ON)

if(ZELPAD_VALIDATE)
    set(ZELPAD_VST3_VALIDATOR "" CACHE FILEPATH "Steinberg's validator; empty: build it from Debian's vst3sdk source")
    zelpad_fetch_cached(ZELPAD_VST3_VALIDATOR FILEPATH fetch-validator.sh "Steinberg's validator"
        "Could not build the VST3 validator; set ZELPAD_VST3_VALIDATOR or ZELPAD_VALIDATE=OFF")

    add_test(NAME vst3_validator_extensive COMMAND "${ZELPAD_TEST_LAUNCHER}" "${ZELPAD_VST3_VALIDATOR}" -e "${ZELPAD_VST3_BUNDLE}")
    # The validator exits 0 only when every test passed; the summary line must say so too.
    set_tests_properties(vst3_validator_extensive PROPERTIES
        PASS_REGULAR_EXPRESSION "Result: [0-9]+ tests passed, 0 tests failed"
        TIMEOUT 300)
endif()
