# Entry points: `make demo` and `make test` do all set-up on a fresh Debian 12 machine.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)

bundle_name := ZEL PAD.vst3
bundle := $(BUILD_DIR)/plugin/ZelPad_artefacts/$(BUILD_TYPE)/VST3/$(bundle_name)
vst3_dir := $(HOME)/.vst3
bin_dir := $(HOME)/.local/bin

.PHONY: all deps configure build test demo install clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	bash scripts/with-display.sh ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

install: build
	mkdir -p "$(vst3_dir)" "$(bin_dir)"
	rm -rf "$(vst3_dir)/$(bundle_name)"
	cp -R "$(bundle)" "$(vst3_dir)/"
	install -m 755 $(BUILD_DIR)/tools/zelpad "$(bin_dir)/zelpad"

demo: install
	"$(bin_dir)/zelpad" render --plugin "$(vst3_dir)/$(bundle_name)" --out "$(CURDIR)/demo.wav"

clean:
	rm -rf $(BUILD_DIR)
