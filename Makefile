# Quick start: `make play` runs the game, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build test play bench asan soak clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

play: build
	@bash scripts/play.sh $(BUILD)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# Address and undefined-behaviour sanitizer build of the tests.
asan:
	@$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DNUMBRICK_SANITIZE=ON"

# The long soak: every game 10,000 turns under the sanitizers, then the release build's
# memory check (peak RSS at the end within 10 % of that after 1,000 turns).
SOAK_TURNS ?= 10000
soak:
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DNUMBRICK_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS) --target bench_soak
	@build-asan/bench/bench_soak --turns $(SOAK_TURNS)
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target bench_soak
	@$(BUILD)/bench/bench_soak --turns $(SOAK_TURNS) --memory-limit 10

clean:
	rm -rf $(BUILD) build-asan
