# make run    start the editor in its window (ARGS="--scale 3" passes options)
# make test   build and run every test (plain, then under the sanitizers, then the fuzzers)
# make bench  build and run the benchmarks
# make install, make uninstall   (PREFIX, default /usr/local, and DESTDIR)
# make deb    a Debian package of the program, in build-deb/
# Each installs what is missing first.

# One purpose a line, so each addition is a line of its own.
# DEPS: what building and running the program need (make run, make install).
DEPS := cmake ninja-build g++ pkg-config
DEPS += libsdl2-dev libpng-dev
# Xlib: the window hears of a lost display through its error handlers.
DEPS += libx11-dev
DEPS += zlib1g-dev
# The exact jamo fit and its bound: integer programmes.
DEPS += libglpk-dev
# OpenType: FreeType reads fonts and renders back what we write; WOFF2 for the web.
DEPS += libfreetype-dev libwoff-dev
# TEST_DEPS: what the tests, the fuzzers, the benchmarks, the browser build
# and the package need besides (make test, make bench, make web, make deb).
TEST_DEPS := clang libclang-rt-14-dev
TEST_DEPS += libgtest-dev libgmock-dev libbenchmark-dev
TEST_DEPS += unifont python3
TEST_DEPS += xvfb xdotool x11-apps imagemagick
TEST_DEPS += emscripten chromium python3-websocket
# Font interchange: real fonts, and the peers' tools that check what we write.
TEST_DEPS += console-setup-linux kbd console-setup
TEST_DEPS += xfonts-baekmuk xfonts-base xfonts-utils pcf2bdf
# More of Debian's PCF fonts (Latin at 75 dpi), for the PCF reader's oracle test.
TEST_DEPS += xfonts-75dpi
TEST_DEPS += unifont-bin
# OpenType's oracles and outline fonts to read: fontTools, fontconfig, HarfBuzz, Pango.
TEST_DEPS += python3-fonttools python3-brotli fontconfig libharfbuzz-bin pango1.0-tools fonts-nanum fonts-unfonts-core
# C fonts for small devices: exports compiled for a Cortex-M0 and sized.
TEST_DEPS += gcc-arm-none-eabi libnewlib-arm-none-eabi binutils-arm-none-eabi
TEST_DEPS += debhelper dpkg-dev fakeroot lintian
TEST_DEPS += desktop-file-utils
TEST_DEPS += man-db groff-base

BUILD      := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
# The wasm builds: the headless player for node, and the page.
WASM_BUILD := build-wasm
PAGE_BUILD := build-wasm-page
WEB_OUT    := build-web
# Debian's emscripten finds its JavaScript modules here.
EMENV      := NODE_PATH=/usr/share/nodejs
DEB_BUILD  := build-deb
PREFIX     ?= /usr/local
DESTDIR    ?=
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 30
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The tests' temporary files go here, not into the system's folder, and go
# with it after each run.
TEST_TMP = $(CURDIR)/$(1)/test-tmp
TEST_ENV = TMPDIR=$(call TEST_TMP,$(1)) TEST_TMPDIR=$(call TEST_TMP,$(1))

.PHONY: deps deps-test build build-test run test test-plain test-asan test-fuzz check-fonts bench clean web web-serve install uninstall icon deb

# Installs what is missing of PACKAGES (as root, else says what to run).
define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing: $$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null || exit 1; \
	  else \
	    echo "missing packages; run:"; echo "  sudo apt-get install -y $$missing"; exit 1; \
	  fi; \
	fi
endef

deps:
	$(call install_missing,$(DEPS))

deps-test:
	$(call install_missing,$(DEPS) $(TEST_DEPS))

build: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# The same tree with its tests and benchmarks: configured again, as the
# tools they need may have come since the first build.
build-test: deps-test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The editor ends with exit code 1 when it quits normally: for make that is
# success; any other code still fails the target.
GLYPHED ?= ./$(BUILD)/glyphed
run: build
	@$(GLYPHED) $(ARGS); rc=$$?; [ $$rc -eq 1 ] || exit $$rc

test: test-plain test-asan test-fuzz

# The page (build-web/, static) and the headless player for node, in wasm.
web: deps-test
	@[ -f $(WASM_BUILD)/build.ninja ] || $(EMENV) emcmake cmake -S . -B $(WASM_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DGLYPHED_WEB=node >/dev/null
	@[ -f $(PAGE_BUILD)/build.ninja ] || $(EMENV) emcmake cmake -S . -B $(PAGE_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DGLYPHED_WEB=page -DGLYPHED_WEB_OUT=$(CURDIR)/$(WEB_OUT) >/dev/null
	$(EMENV) cmake --build $(WASM_BUILD) -j $(JOBS)
	$(EMENV) cmake --build $(PAGE_BUILD) -j $(JOBS)

web-serve: web
	@echo "glyphed in the browser: http://127.0.0.1:8000/"
	cd $(WEB_OUT) && python3 -m http.server 8000 --bind 127.0.0.1

test-plain: build-test web
	@rm -rf $(call TEST_TMP,$(BUILD)) && mkdir -p $(call TEST_TMP,$(BUILD))
	$(call TEST_ENV,$(BUILD)) ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@rm -rf $(call TEST_TMP,$(BUILD))

test-asan: deps-test
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DGLYPHED_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@rm -rf $(call TEST_TMP,$(ASAN_BUILD)) && mkdir -p $(call TEST_TMP,$(ASAN_BUILD))
	$(call TEST_ENV,$(ASAN_BUILD)) ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE no_sanitize
	@rm -rf $(call TEST_TMP,$(ASAN_BUILD))

test-fuzz: deps-test
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_FLAGS) -DGLYPHED_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@set -e; for f in $(FUZZ_BUILD)/fuzz_*; do \
	  [ -x "$$f" ] || continue; name=$$(basename $$f); \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
	  echo "fuzzing $$name for $(FUZZ_SECONDS)s"; \
	  mkdir -p $(FUZZ_BUILD)/artifacts/$$name; \
	  ASAN_OPTIONS=detect_leaks=0 $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=0 \
	    -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$name/ \
	    $(FUZZ_BUILD)/corpus/$$name $$( [ -d fuzz/corpus/$$name ] && echo fuzz/corpus/$$name ) >$(FUZZ_BUILD)/$$name.log 2>&1 \
	    || { tail -50 $(FUZZ_BUILD)/$$name.log; echo "$$name: FAILED"; exit 1; }; \
	  echo "$$name: ok"; \
	done

# Every one of Debian's fonts through the converter and back, and into
# OpenType (make test takes a sample).
check-fonts: build-test
	GLYPHED_FONT_STRIDE=1 ./$(BUILD)/test_formats --gtest_filter='RoundTrip.*:OpenType.RealFonts*'

# The benchmarks in a shuffled order, each run a new one; the player under
# node needs the wasm build.
bench: build-test web
	GLYPHED_NODE_PLAYER=$(CURDIR)/$(WASM_BUILD)/glyphed-node.js ./$(BUILD)/glyphed_bench --benchmark_repetitions=5 \
	  --benchmark_enable_random_interleaving=true

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes exactly what install puts there (the list: an install into a
# scratch folder), and the program's own folders once they are empty.
uninstall: build
	@tmp=$$(mktemp -d) && trap 'rm -rf "$$tmp"' EXIT && \
	DESTDIR="$$tmp" cmake --install $(BUILD) --prefix "$(PREFIX)" >/dev/null && \
	(cd "$$tmp" && find . ! -type d) | while read -r f; do rm -fv "$(DESTDIR)$${f#.}"; done && \
	for d in share/glyphed/fonts share/glyphed/embedded share/glyphed share/doc/glyphed lib/glyphed; do \
	  rmdir "$(DESTDIR)$(PREFIX)/$$d" 2>/dev/null || true; \
	done

# The icon, drawn by the editor itself: desktop/icon.txt played headless,
# the edit room's actual-size preview cut out of the shot.
icon: build
	@tmp=$$(mktemp -d) && trap 'rm -rf "$$tmp"' EXIT && \
	(cd "$$tmp" && XDG_STATE_HOME="$$tmp" $(CURDIR)/$(BUILD)/glyphed --headless --script $(CURDIR)/desktop/icon.txt --phosphor amber) ; \
	convert "$$tmp/icon-screen.png" -crop 32x32+0+90 +repage -strip desktop/glyphed.png

# Built from a copy of the tree, so the package tools write nothing beside it.
deb: deps-test
	rm -rf $(DEB_BUILD) && mkdir -p $(DEB_BUILD)/glyphed
	git ls-files -z --cached --others --exclude-standard | \
	  tar -c --null --ignore-failed-read -T - -f - | tar -x -C $(DEB_BUILD)/glyphed
	cd $(DEB_BUILD)/glyphed && DEB_BUILD_OPTIONS="parallel=$(JOBS) noddebs" dpkg-buildpackage -us -uc -b
	@ls $(DEB_BUILD)/*.deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WASM_BUILD) $(PAGE_BUILD) $(WEB_OUT) $(DEB_BUILD)
