# Quick start: `make play` builds and runs the game, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# WERROR=1 (CI) turns every warning into an error.
WERROR ?= 0
WERROR_FLAG = -DNUMBRICK_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)

.PHONY: deps configure build test play install uninstall deb screenshots bench asan format-check format soak fuzz clean web-deps web serve web-test web-measure

deps:
	@bash scripts/install-deps.sh --test

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(WERROR_FLAG) -DNUMBRICK_TESTS=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# WEB_TEST=0 leaves the browser test out (the sanitizer run repeats only the native tests).
WEB_TEST ?= 1
test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300
	@if [ "$(WEB_TEST)" = 1 ]; then $(MAKE) --no-print-directory web-test; fi

# Builds only the game itself, without the test libraries; extra options pass through:
# make play ARGS="--data DIR".
play:
	@bash scripts/install-deps.sh
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DNUMBRICK_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target numbrick
	@bash scripts/play.sh $(BUILD) $(ARGS)

# Installs the game with its menu entry, icon, metainfo and manual page under PREFIX
# (staged under DESTDIR when given), from a build of its own without the tests.
PREFIX ?= /usr/local
DESTDIR ?=
INSTALL_BUILD ?= build-install
install:
	@bash scripts/install-deps.sh
	@cmake -S . -B $(INSTALL_BUILD) -DCMAKE_BUILD_TYPE=Release -DNUMBRICK_TESTS=OFF \
		-DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(INSTALL_BUILD) -j $(JOBS)
	@DESTDIR=$(if $(DESTDIR),$(abspath $(DESTDIR))) cmake --install $(INSTALL_BUILD)

# Removes what the last `make install` put in place (its list is in the install build; give
# the same DESTDIR).
uninstall:
	@test -f $(INSTALL_BUILD)/install_manifest.txt || { echo "nothing installed from $(INSTALL_BUILD)"; exit 1; }
	@while IFS= read -r f || [ -n "$$f" ]; do rm -fv "$(if $(DESTDIR),$(abspath $(DESTDIR)))$$f"; done < $(INSTALL_BUILD)/install_manifest.txt
	@rm -f $(INSTALL_BUILD)/install_manifest.txt

# The Debian package, installing to /usr: build-deb/numbrick_<version>_<arch>.deb.
# Built with Debian's hardening flags (fortify, stack protector, full RELRO, BIND_NOW).
DEB_BUILD ?= build-deb
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
deb:
	@bash scripts/install-deps.sh --deb
	@cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DNUMBRICK_TESTS=OFF -DNUMBRICK_DEB=ON \
		-DCMAKE_INSTALL_PREFIX=/usr \
		-DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" >/dev/null
	@cmake --build $(DEB_BUILD) -j $(JOBS)
	@cd $(DEB_BUILD) && cpack -G DEB >/dev/null
	@ls $(DEB_BUILD)/*.deb

# The software-centre screenshots in dist/screenshots/, drawn by the game's headless run; kept in
# the repository, so run this when the look changes and commit the result.
screenshots: build
	@bash scripts/make-screenshots.sh $(BUILD)/app/numbrick dist/screenshots

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# Address and undefined-behaviour sanitizer build of the tests.
asan:
	@$(MAKE) test BUILD=build-asan WEB_TEST=0 CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DNUMBRICK_SANITIZE=ON"

# Every tracked C++ file as the project's .clang-format has it (make test runs it too).
format-check:
	@bash scripts/install-deps.sh --test
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror

# Formats every tracked C++ file in place.
format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

# The web page (WebAssembly through Debian's emscripten) in build-web/site/: index.html, one
# .js, one .wasm, and nothing else, for that folder is what a server publishes; the build tree
# is build-web/cmake/. Its tools are the install script's --web list, never installed by
# `make play`.
WEB_BUILD ?= build-web
WEB_SITE = $(WEB_BUILD)/site
EMSDK_ENV = NODE_PATH=/usr/share/nodejs
web-deps:
	@bash scripts/install-deps.sh --web

web: web-deps
	@$(EMSDK_ENV) emcmake cmake -S . -B $(WEB_BUILD)/cmake -DCMAKE_BUILD_TYPE=MinSizeRel \
		-DNUMBRICK_WEB_OUTPUT=$(abspath $(WEB_SITE)) >/dev/null
	@$(EMSDK_ENV) cmake --build $(WEB_BUILD)/cmake -j $(JOBS)
	@ls -l $(WEB_SITE)/index.html $(WEB_SITE)/numbrick.js $(WEB_SITE)/numbrick.wasm \
		$(WEB_SITE)/numbrick.js.gz $(WEB_SITE)/numbrick.wasm.gz $(WEB_SITE)/numbrick.js.br \
		$(WEB_SITE)/numbrick.wasm.br | awk '{print $$5, $$9}'

serve: web
	@node web/serve.mjs $(WEB_SITE)

# The browser test: the page in Debian's chromium against the desktop's headless picture.
web-test: web build
	@node web/test/browser-test.mjs --web $(WEB_SITE) --desktop $(BUILD)/app/numbrick

# Module size, time from navigation to the first frame and the frames where little moves,
# against their targets.
web-measure: web
	@node web/test/measure.mjs $(WEB_SITE)
	@node web/test/measure-frames.mjs $(WEB_SITE)

# The long soak: every game 10,000 turns under the sanitizers, then the release build's
# memory check (peak RSS at the end within 10 % of that after 1,000 turns).
SOAK_TURNS ?= 10000
soak:
	@# Optimised with the sanitizers: four times the turns of the debug build in the same time.
	@bash scripts/install-deps.sh --test
	@cmake -S . -B build-asan-opt -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUMBRICK_SANITIZE=ON >/dev/null
	@cmake --build build-asan-opt -j $(JOBS) --target bench_soak
	@build-asan-opt/bench/bench_soak --turns $(SOAK_TURNS)
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DNUMBRICK_TESTS=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target bench_soak
	@$(BUILD)/bench/bench_soak --turns $(SOAK_TURNS) --memory-limit 10

# libFuzzer runs (clang, address and undefined-behaviour sanitizers) in build-fuzz/: each of
# FUZZ_TARGETS for FUZZ_SECONDS in FUZZ_JOBS processes, one target after another, starting
# from its seeds. Corpora grow in build-fuzz/corpus/<target>/, a crash lands beside them as
# build-fuzz/corpus/<target>-crash-<hash> and stops the run. Targets whose inputs hold whole
# stores (a record file, every stored key) may be four times longer than the others.
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 2
FUZZ_TARGETS ?= $(sort $(notdir $(basename $(wildcard fuzz/fuzz_*.cpp))))
fuzz:
	@bash scripts/install-deps.sh --fuzz
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DNUMBRICK_FUZZ=ON -DNUMBRICK_SANITIZE=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	@for t in $(FUZZ_TARGETS); do \
		echo "== $$t"; mkdir -p build-fuzz/corpus/$$t; \
		case $$t in fuzz_run_record|fuzz_scene|fuzz_games_service) len=16384 ;; *) len=4096 ;; esac; \
		build-fuzz/fuzz/$$t -fork=$(FUZZ_JOBS) -max_total_time=$(FUZZ_SECONDS) -timeout=60 -max_len=$$len \
			-print_final_stats=1 -artifact_prefix=build-fuzz/corpus/$$t- build-fuzz/corpus/$$t fuzz/seeds/$$t \
			|| exit 1; \
	done

clean:
	rm -rf $(BUILD) $(INSTALL_BUILD) $(DEB_BUILD) build-asan build-asan-opt build-fuzz $(WEB_BUILD)

# The games server alone: build/server/numbrick-server (see the README's "The games server").
.PHONY: server
server:
	@bash scripts/install-deps.sh --server
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(WERROR_FLAG) -DNUMBRICK_SERVER=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target numbrick-server
	@ls $(BUILD)/server/numbrick-server

# Board reads with wrk on 1,000,000 players, on SQLite and PostgreSQL, and one against three
# server processes on one PostgreSQL (PLAYERS= and SECONDS_EACH= change the size and length).
.PHONY: server-bench
server-bench:
	@bash scripts/install-deps.sh --test
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(WERROR_FLAG) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target numbrick-server numbrick-server-fill
	@bash server/bench/server-bench.sh $(BUILD)
