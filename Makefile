# Front door of the host side: every target installs what it needs first.
#   make demo   run the simulator on its built-in lifecycle scenario
#   make test   build and run every test: plain, sanitized, and under valgrind
#   make soak   a long differential run of the driver against its model
#   make fuzz   bounded libFuzzer runs of both fuzz targets (FUZZ_SECONDS each,
#               default 60; or FUZZ_RUNS=N inputs each, FUZZ_NVSTORE_RUNS=M for
#               the NV store engine's)
#   make lint   clang-tidy and cppcheck, zero findings expected
#   make bench  time and instructions per SMI for each service and state
#   make footprint  code, data and stack of each firmware module as EDK II compiles it
#                   (FOOTPRINT_ARGS="--flags-from LOG": each source's flags from a real build's log)
#   make format lay out every source: the host code with clang-format, the
#               firmware's (C++ and metadata) with Host/Format (format-check:
#               report only)
#   make install   the tools and the images they load into PREFIX (default /usr/local)

HOST := Host
SIM  := build/bin/tessaloran-sim
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?=
FUZZ_NVSTORE_RUNS ?=
SOAK_ARGS ?=
FOOTPRINT_ARGS ?=
PREFIX ?= /usr/local

.PHONY: all deps build build-asan demo install test test-plain test-sanitized test-valgrind soak fuzz lint format format-check clean \
        bench footprint test-fuzzing-service

all: build

deps:
	@$(HOST)/Scripts/ensure-packages.sh

build: deps
	cd $(HOST) && cmake --preset default >/dev/null && cmake --build --preset default

build-asan: deps
	cd $(HOST) && cmake --preset asan >/dev/null && cmake --build --preset asan

# Only the simulator and the images it loads, with only their packages: no
# valgrind, QEMU or test libraries.
demo:
	@$(HOST)/Scripts/ensure-packages.sh demo
	cd $(HOST) && cmake --preset demo >/dev/null && cmake --build --preset demo
	$(SIM) demo

install: build
	cmake --install build --prefix $(PREFIX)

test: test-plain test-sanitized test-valgrind test-fuzzing-service

test-plain: build
	cd $(HOST) && ctest --preset default

test-sanitized: build-asan
	cd $(HOST) && ctest --preset asan

test-valgrind: build
	$(HOST)/Scripts/test-valgrind.sh

# The fuzzing services' build script, run locally as they run it.
test-fuzzing-service: deps
	$(HOST)/Fuzz/check-fuzzing-service-build.sh

soak: build
	build/bin/tessaloran-soak $(SOAK_ARGS)

fuzz: deps
	cd $(HOST) && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz
	FUZZ_RUNS=$(FUZZ_RUNS) FUZZ_NVSTORE_RUNS=$(FUZZ_NVSTORE_RUNS) $(HOST)/Fuzz/run-fuzz.sh $(FUZZ_SECONDS)

lint: build
	$(HOST)/Scripts/lint.sh

bench: build
	$(HOST)/Bench/run-bench.sh

footprint: deps
	$(HOST)/Footprint/footprint.sh $(FOOTPRINT_ARGS)

# Two layouts, two tools. The host code is clang-format's (Host/.clang-format,
# OsRuntime/.clang-format). The firmware (Services/, Application/, Include/,
# Library/ and the package's .inf, .dec, .dsc and fragment files) keeps the
# EDK II layout: Host/Format/format-firmware.sh runs uncrustify with
# Host/Format/uncrustify.cfg and lays out what uncrustify cannot (argument
# and parameter columns), and checks the metadata files. The EDK II
# stand-ins (Host/Include/, Host/LibraryFrame/) and the SMM core's test
# modules keep that layout by hand, under neither tool; the format tests'
# fixtures are laid out badly on purpose.
FORMATTED = git ls-files '*.cpp' '*.h' | grep -v -e '^Services/' -e '^Application/' -e '^Library/' -e '^Include/' -e '^Host/Include/' -e '^Host/LibraryFrame/' -e '^Host/Tests/Platform/Modules/' \
            -e '^Host/Tests/Format/Fixtures/'

format: deps
	$(FORMATTED) | xargs clang-format -i
	$(HOST)/Format/format-firmware.sh

format-check: deps
	$(FORMATTED) | xargs clang-format --dry-run -Werror
	$(HOST)/Format/format-firmware.sh --check

clean:
	rm -rf build build-*
