# Quick start: `make play` builds and runs the game, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build test play bench asan clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# Builds only the game itself; extra options pass through: make play ARGS="--data DIR".
play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target numbrick
	@bash scripts/play.sh $(BUILD) $(ARGS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# Address and undefined-behaviour sanitizer build of the tests.
asan:
	@$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DNUMBRICK_SANITIZE=ON"

clean:
	rm -rf $(BUILD) build-asan
