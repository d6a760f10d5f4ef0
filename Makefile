# `make demo` and `make test` do all set-up on a fresh Debian 12 machine.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
# The fuzzer in `make test` (`make fuzz-replay`): every checked-in input once, then FUZZ_RUNS
# mutations from FUZZ_SEED, the same on every run of a commit. Exploratory fuzzing (`make fuzz`):
# a random seed for FUZZ_SECONDS.
FUZZ_RUNS ?= 30000
FUZZ_SEED ?= 1
FUZZ_SECONDS ?= 600
FUZZ_BUILD_DIR ?= build-fuzz
fuzzer := $(FUZZ_BUILD_DIR)/tests/fuzz/zelpad_state_fuzzer

# `make install` installs per user (~/.vst3, ~/.lv2, ~/.local/bin); `make install PREFIX=/usr/local`
# system-wide (PREFIX/lib/vst3, PREFIX/lib/lv2, PREFIX/bin). `make uninstall` takes the same PREFIX.
PREFIX ?=
artefacts := $(BUILD_DIR)/plugin/ZelPad_artefacts/$(BUILD_TYPE)
bundle := $(artefacts)/VST3/ZEL PAD.vst3
ifeq ($(PREFIX),)
installed_bundle := $(HOME)/.vst3/ZEL PAD.vst3
installed_zelpad := $(HOME)/.local/bin/zelpad
else
installed_bundle := $(PREFIX)/lib/vst3/ZEL PAD.vst3
installed_zelpad := $(PREFIX)/bin/zelpad
endif
with_display := bash scripts/with-display.sh

# Our sources compile in batches of eight (CMake's unity builds), each batch reading JUCE's headers
# and instantiating its templates once: half the compile time of our own code, and less still
# under the sanitizers. UNITY=OFF compiles each file alone, as when editing one.
UNITY ?= ON

# Sanitizer builds: the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, the tests
# where threads meet under ThreadSanitizer, and the fuzzer in a clang build of its own. They
# compile at -O1 with line tables only: enough for the sanitizers' stack traces, and under half
# the compile time of -O2 with full debug information.
sanitizer_flags := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELPAD_BUILD_BENCHMARKS=OFF -DCMAKE_UNITY_BUILD=$(UNITY) \
	"-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
threaded_tests := WhileAudio|Stress|HostCallOrder
# The suites that hold them: the ThreadSanitizer build compiles these and what they need, nothing else.
threaded_suites := zelpad_editor_tests zelpad_host_stress_tests
# intercept_tls_get_addr=0: GCC 12's LeakSanitizer, walking the thread-local blocks of a dlopen'ed
# bundle at exit, can crash its own tracer ("Tracer caught signal 11") and fail a zelpad run that
# loaded the plug-in; whether it does depends on where the loader put things.
export ASAN_OPTIONS := detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export LSAN_OPTIONS := suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS := halt_on_error=1:print_stacktrace=1
# The deadlock detector is off: the mutexes JUCE leaves locked (see tsan.supp) pile up past its
# limit of 64 held locks and it aborts on an internal check.
export TSAN_OPTIONS := halt_on_error=1:detect_deadlocks=0:suppressions=$(CURDIR)/tests/sanitizers/tsan.supp

.PHONY: all deps build format format-check test test-unit test-sanitize test-asan test-tsan fuzz-replay fuzz demo install uninstall deb bench screenshot spectrogram clean \
	deps-arm64-engine deps-arm64 cross-arm64 test-arm64 deb-arm64

all: build

deps:
	@bash scripts/install-deps.sh

# Warnings in our own code are errors in the plain build; the sanitizer and fuzzer builds, at other
# optimisation levels, only show them. WERROR=OFF to build past one.
WERROR ?= ON

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DZELPAD_WERROR=$(WERROR) -DCMAKE_UNITY_BUILD=$(UNITY)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Every C++ source of ours, laid out by .clang-format (Debian 12's clang-format 14).
sources = $(shell git ls-files '*.cpp' '*.h' '*.inl')

format: deps
	clang-format -i $(sources)

format-check: deps
	@clang-format --dry-run --Werror $(sources)

# Everything: the layout check, the suite with the validator, then the sanitized suite, the fuzzer's fixed run and the threaded tests under TSan.
test: format-check test-unit test-sanitize

# ZELPAD_TEST_SYSTEM_PACKAGE: the package is also installed with apt-get and removed (as root only).
test-unit: build
	ZELPAD_TEST_SYSTEM_PACKAGE=1 $(with_display) ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	@grep -h "^Result: .* tests passed" $(BUILD_DIR)/Testing/Temporary/LastTest.log | sed 's/^/VST3 validator (extensive): /'

test-sanitize: test-asan fuzz-replay test-tsan

build-asan/build.ninja:
	cmake -S . -B build-asan $(sanitizer_flags) -DZELPAD_VALIDATE=OFF -DZELPAD_SANITIZE=address

# The compilers are named to CMake, not set in the environment: JUCE's helper tool, which takes them
# from the environment, is then built by g++ as in the other builds, and comes from ccache.
$(FUZZ_BUILD_DIR)/build.ninja:
	cmake -S . -B $(FUZZ_BUILD_DIR) $(sanitizer_flags) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZELPAD_FUZZ=ON -DZELPAD_BUILD_TESTS=OFF

build-tsan/build.ninja:
	cmake -S . -B build-tsan $(sanitizer_flags) -DZELPAD_VALIDATE=OFF -DZELPAD_SANITIZE=thread

test-asan: deps build-asan/build.ninja
	cmake --build build-asan -j $(JOBS)
	$(with_display) ctest --test-dir build-asan --output-on-failure -j $(JOBS)

fuzz-replay: deps $(FUZZ_BUILD_DIR)/build.ninja
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target zelpad_state_fuzzer
	bash scripts/run-fuzzer.sh replay $(fuzzer) $(FUZZ_BUILD_DIR)/fuzz $(FUZZ_RUNS) $(FUZZ_SEED)

fuzz: deps $(FUZZ_BUILD_DIR)/build.ninja
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target zelpad_state_fuzzer
	bash scripts/run-fuzzer.sh explore $(fuzzer) $(FUZZ_BUILD_DIR)/fuzz $(FUZZ_SECONDS)

test-tsan: deps build-tsan/build.ninja
	cmake --build build-tsan -j $(JOBS) --target $(threaded_suites)
	$(with_display) ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -R '$(threaded_tests)'

# What install.sh installs and demo renders with, and nothing else: no tests, no benchmarks.
installed_targets := ZelPad_VST3 ZelPad_LV2 ZelPad_Standalone zelpad

install: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(installed_targets)
	bash scripts/install.sh install "$(artefacts)" $(BUILD_DIR)/tools/zelpad $(PREFIX)

uninstall:
	bash scripts/install.sh uninstall $(PREFIX)

# The Debian package, $(BUILD_DIR)/zelpad_VERSION_ARCH.deb; builds only what goes into it.
deb: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) --target deb

demo: install
	"$(installed_zelpad)" render --plugin "$(installed_bundle)" --out "$(CURDIR)/demo.wav"

bench: build
	$(BUILD_DIR)/bench/zelpad_benchmarks --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	$(with_display) $(BUILD_DIR)/bench/zelpad_editor_cpu
	$(with_display) bench/app-cpu.sh "$(artefacts)/Standalone/ZEL PAD"

screenshot: build
	$(with_display) $(BUILD_DIR)/tools/zelpad screenshot --plugin "$(bundle)" --program 2 --note 60:100 --note 64:100 --note 67:100 --out docs/editor.png
	$(with_display) scripts/preset-menu-picture.sh $(BUILD_DIR)/tools/zelpad_preset_menu_picture docs/preset-menu.png

# The README's picture of the demo: its partials drifting, as sox draws them.
spectrogram: demo
	sox "$(CURDIR)/demo.wav" -n remix 1 rate 6k spectrogram -x 1000 -y 513 -z 80 -t "ZEL PAD demo, left channel, 0 to 3 kHz" -o docs/demo-spectrogram.png

# 64-bit ARM (aarch64), cross-built with Debian's g++-aarch64-linux-gnu; what runs, runs under
# qemu-user. `make cross-arm64`: the engine (dsp/, no JUCE) and its tests. `make test-arm64`: that,
# then the whole plug-in, its comparison tests, and its output held to this machine's build
# (scripts/test-arm64.sh). `make deb-arm64`: the arm64 package.
ARM64_DIR ?= build-arm64
ARM64_ENGINE_DIR ?= build-arm64-engine
arm64_flags := -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release -DZELPAD_WERROR=$(WERROR) -DCMAKE_UNITY_BUILD=$(UNITY)

deps-arm64-engine:
	@bash scripts/install-deps.sh arm64-engine

deps-arm64:
	@bash scripts/install-deps.sh arm64

$(ARM64_ENGINE_DIR)/build.ninja:
	cmake -S . -B $(ARM64_ENGINE_DIR) $(arm64_flags) -DZELPAD_ENGINE_ONLY=ON

# The package needs no tests or validator; the plug-in's tests do not need the benchmarks.
$(ARM64_DIR)/build.ninja:
	cmake -S . -B $(ARM64_DIR) $(arm64_flags) -DZELPAD_BUILD_BENCHMARKS=OFF -DZELPAD_VALIDATE=OFF

cross-arm64: deps-arm64-engine $(ARM64_ENGINE_DIR)/build.ninja
	cmake --build $(ARM64_ENGINE_DIR) -j $(JOBS)
	ctest --test-dir $(ARM64_ENGINE_DIR) --output-on-failure -j $(JOBS)

test-arm64: cross-arm64 deps-arm64 build $(ARM64_DIR)/build.ninja
	bash scripts/test-arm64.sh $(BUILD_DIR) $(ARM64_DIR) $(JOBS)

deb-arm64: deps-arm64 $(ARM64_DIR)/build.ninja
	cmake --build $(ARM64_DIR) --target deb

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan $(FUZZ_BUILD_DIR) $(ARM64_DIR) $(ARM64_ENGINE_DIR)
