# Front door of the host side: every target installs what it needs first.
#   make demo   run the simulator on its built-in lifecycle scenario
#   make test   build and run every test

HOST := Host
SIM  := build/bin/tessaloran-sim

.PHONY: all deps build demo test format clean

all: build

deps:
	@$(HOST)/Scripts/ensure-packages.sh

build: deps
	cd $(HOST) && cmake --preset default >/dev/null && cmake --build --preset default

demo: build
	$(SIM) demo

test: build
	cd $(HOST) && ctest --preset default

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build build-*
