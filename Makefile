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
#   make format clang-format over the host code (format-check: report only)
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

# The modules, the shell tool, the package's library instances (the record
# library, ApmSmiSourceLib's), the package's public headers, the EDK II
# stand-ins and the SMM core's test modules keep the EDK II layout by hand
# (one parameter a line, aligned declarations), which clang-format cannot
# produce; the root .clang-format only approximates it.
FORMATTED = git ls-files '*.cpp' '*.h' | grep -v -e '^Services/' -e '^Application/' -e '^Library/' -e '^Include/' -e '^Host/Include/' -e '^Host/LibraryInstances/' -e '^Host/Tests/Platform/Modules/'

format:
	$(FORMATTED) | xargs clang-format -i

format-check:
	$(FORMATTED) | xargs clang-format --dry-run -Werror

clean:
	rm -rf build build-*
