# Two commands matter: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
export TZ := Asia/Tokyo
# One factor scales every time limit of the tests (tests/slowness.mjs): measured
# once here from the cores and the load, unless it is given.
ifndef CALVEROND_TEST_SLOWNESS
CALVEROND_TEST_SLOWNESS := $(shell node tests/slowness.mjs 2>/dev/null || echo 1)
endif
export CALVEROND_TEST_SLOWNESS

PRETTIER_FILES = 'web/**/*.{ts,tsx,css}' 'tests/host/**/*.ts' 'bench/**/*.ts' '*.config.ts'

.PHONY: deps web native build windows windows-cross test-windows test-wine check lint format-check boundaries format test test-native test-web test-host test-journeys test-window test-fuzz test-notices run bench fuzz clean

deps:
	@bash scripts/install.sh

web: deps
	CALVEROND_BUILD_DIR=$(abspath $(BUILD)) npm run --silent build

native: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The web build comes first: its output is embedded into the executables. The
# third-party notices go beside the executables, made from what both builds took.
build: web
	$(MAKE) --no-print-directory native
	node scripts/notices/notices.mjs $(BUILD)

# The suites of `make test`, longest first: they run side by side as the cores
# allow (scripts/test_stages.sh), each with its output kept apart. A new suite is
# one more line here naming its target.
TEST_SUITES := test-journeys
TEST_SUITES += test-web
TEST_SUITES += test-host
TEST_SUITES += test-native
TEST_SUITES += test-window
TEST_SUITES += test-fuzz
TEST_SUITES += test-notices

# The Windows build (mingw-w64, static runtime) of everything but the
# window, into build-windows/. The Linux build comes first: its build-step
# programs pack the assets and prepare the OCR models for both.
WINDOWS_BUILD ?= build-windows
# Empty builds everything; a list builds those targets alone.
WINDOWS_TARGETS ?=
windows: build
	$(MAKE) --no-print-directory windows-cross

# The cross build alone, on a Linux build that is already there.
windows-cross:
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALVEROND_BUILD_GUI=OFF -DCALVEROND_HOST_TOOLS=$(abspath $(BUILD)) >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) $(if $(WINDOWS_TARGETS),--target $(WINDOWS_TARGETS))

# The Windows build's native suite and its host tests under Wine. Not yet a
# suite of `make test`: the time it adds is still to be weighed.
test-windows: windows
	$(MAKE) --no-print-directory test-wine

# The Wine stage on builds that are already there.
test-wine:
	WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD)) BUILD=$(BUILD) bash tests/windows/run.sh

# The checks run beside the build; the suites after both.
test: deps
	$(MAKE) --no-print-directory --output-sync=target -j 4 check build
	bash scripts/test_stages.sh $(TEST_SUITES)

check: lint format-check boundaries

lint: deps
	npx eslint --max-warnings 0 web

format-check: deps
	npx prettier --check --log-level warn $(PRETTIER_FILES)
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# Import boundaries of web/: each layer imports only the layers below it.
boundaries: deps
	node scripts/checks/boundaries.mjs

# Rewrites the tree in the project's format.
format: deps
	npx prettier --write --log-level warn $(PRETTIER_FILES)
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

test-native:
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout $(shell node -p 'Math.round(1800 * $(CALVEROND_TEST_SLOWNESS))')

test-web:
	npx vitest run --project unit

test-host:
	CALVEROND_TESTHOST=$(abspath $(BUILD))/calverond-testhost npx vitest run --project host

test-journeys:
	CALVEROND_TESTHOST=$(abspath $(BUILD))/calverond-testhost node tests/journeys/run.mjs

test-window:
	CALVEROND_APP=$(abspath $(BUILD))/calverond bash tests/window/run.sh

# Every package the build bundled is in the notices beside the executables.
test-notices:
	node scripts/notices/notices.mjs $(BUILD) --check

# A short fuzzing run of the IPC argument decoder and the SQL call reader;
# `make fuzz` runs longer.
test-fuzz:
	bash tests/fuzz/run.sh 15

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: start it under Xvfb with: xvfb-run -a $(BUILD)/calverond"; exit 1; fi
	$(BUILD)/calverond

bench: build
	bash bench/run.sh

fuzz: deps
	bash tests/fuzz/run.sh 300

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) web/dist
