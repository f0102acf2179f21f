# Thin wrapper around CMake. `make run` plays the demo, `make test` runs every test headless.
BUILD      ?= build
ASAN_BUILD ?= build-asan
WEB_BUILD  ?= build-web
WIN_BUILD  ?= build-windows
JOBS       ?= $(shell nproc)

.PHONY: all deps build build-asan web windows run test bench bench-web bench-windows screenshots capture clean

all: build

deps:
	@scripts/setup-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

build-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTIRV_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)

# The demo and the toolkit showcase for the browser, into $(WEB_BUILD)/site (see README).
web:
	@scripts/build-web.sh $(WEB_BUILD)

# The demo for 64-bit Windows, as a folder and a zip to unpack and run (see README).
windows:
	@scripts/build-windows.sh $(WIN_BUILD)

# One program and only what it links, e.g. `make tirv-nextdemo`: configures first, so a demo
# whose tirv_add_demo line was just added has its target.
tirv-%: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) --target $@

run: build
	@scripts/run-demo.sh $(BUILD)/tirv

# Every package at once (one apt-get), then the script builds the four trees and runs the tests,
# the native tests overlapping the other builds.
test:
	@scripts/setup-deps.sh --web --windows
	@scripts/run-tests.sh $(BUILD) $(ASAN_BUILD) $(WEB_BUILD) $(WIN_BUILD)

bench: build
	@scripts/run-benchmarks.sh $(BUILD)

# The web build in headless and headed Chromium: frame rates, start-up, download size, clock.
bench-web: web
	@scripts/bench-web.sh $(WEB_BUILD)

# The Windows build's music clock against what is heard, WASAPI and SDL audio, under wine.
bench-windows: build windows
	@scripts/bench-windows.sh $(BUILD) $(WIN_BUILD)

# Ten minutes per libFuzzer target (the test run gives each 20 s).
fuzz: deps
	@scripts/fuzz.sh

screenshots: build
	@scripts/make-screenshots.sh $(BUILD)

# The whole demo frame by frame into capture/ (see `tirv-capture --help`; CAPTURE_ARGS adds
# options). Without a display it renders on a virtual one.
capture: build
	@if [ -n "$$DISPLAY" ]; then $(BUILD)/tirv-capture $(CAPTURE_ARGS); \
	else xvfb-run -a -s "-screen 0 1024x768x24" $(BUILD)/tirv-capture $(CAPTURE_ARGS); fi

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD) $(WIN_BUILD)
