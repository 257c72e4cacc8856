# The two commands a newcomer needs: `make demo` and `make test`. Each installs what it needs.
#
#   make test           the test suite (warnings as errors), the page's modules in node and
#                       their types (its npm packages installed first: npm ci in web/), every
#                       shell script through shellcheck, then a short fuzz run
#   make check-shell    every shell script through shellcheck
#   make test-sanitize  the test suite built with AddressSanitizer and UBSan
#   make fuzz           fuzzing for FUZZ_SECONDS (60 by default)
#   make bench          speed, system calls and memory, built with optimisation
#   make windows        the 32-bit Windows program, cross-compiled: build-win32/missionfix.exe
#   make test-windows   the Windows door's unit tests as a 32-bit Windows program, then every
#                       end-to-end test on the shipped 32-bit Windows program, under wine (its
#                       32-bit loader under qemu where the kernel runs no 32-bit code)
#   make code-page-tables  the code-page tables of text/code_pages/ anew, from Windows' own
#                       conversion under wine
#   make test-i686      every test, program and tools built as 32-bit Linux programs, run
#                       under qemu-i386-static
#   make web            the browser page, one file: build-web/missionfix.html, and its site form
#   make test-web       the page in Chromium, Firefox and WebKitGTK, compared with the program
#                       (the browsers from Debian, the drivers from npm: npm ci in web/); then
#                       failures injected into its worker
#   make dist           the release archives in dist/: the Windows program, a static Linux one,
#                       the browser page and its site form, and their checksums
#   make check-reproducible  builds the release a second time in another folder and compares
#
# Each configuration builds in a folder of its own.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
WINDOWS_BUILD ?= build-win32
WINDOWS_DOOR_BUILD ?= build-win32-door
I686_BUILD ?= build-i686
DIST_LINUX_BUILD ?= build-dist-linux
WEB_BUILD ?= build-web
DIST ?= dist
JOBS ?= 2
FUZZ_SECONDS ?= 60
TEST_FUZZ_SECONDS ?= 20
# The Windows build draws the program's icon with a tool built for this machine, by g++ with
# zlib's headers.
WINDOWS_PACKAGES = cmake make g++ zlib1g-dev g++-mingw-w64-i686
# wine32's loader runs the program (under qemu where the kernel runs no 32-bit code; a qemu new
# enough for it comes from Debian's backports, see scripts/wine-setup.sh), wine64 runs wine's
# own services; the tests run wine in UTF-8 locales that `locales` makes; jq reads GoogleTest's
# report of the door's tests.
WINE_PACKAGES = wine wine32:i386 wine64 locales jq
# The program's resources read back: wrestool and icotool (icoutils) take out the manifest and
# the icon, xmllint (libxml2-utils) reads the manifest, pefile the version information.
WINDOWS_CHECK_PACKAGES = icoutils libxml2-utils python3-pefile
# GoogleTest for i686 is built from Debian's sources (googletest) with the cross compiler.
I686_PACKAGES = cmake make g++-i686-linux-gnu qemu-user-static googletest
# Debian's emscripten builds the page's core; its JavaScript optimiser loads acorn (node-acorn),
# which node finds only through NODE_PATH; Debian's esbuild bundles the page's modules; g++
# builds make-icon for this machine, with zlib's headers, which draws the icons of the page's
# site form. The page's tests drive Debian's chromium and
# firefox-esr with puppeteer-core from npm (web/package-lock.json), and WebKitGTK's
# MiniBrowser under Xvfb with webkit2gtk-driver.
WEB_PACKAGES = cmake make g++ zlib1g-dev emscripten node-acorn esbuild
WEB_TEST_PACKAGES = chromium firefox-esr webkit2gtk-driver xvfb
WEB_ENV = NODE_PATH=/usr/share/nodejs

.PHONY: all deps build demo test test-sanitize fuzz bench windows windows-door-tests \
    test-windows code-page-tables test-i686 web test-web bench-web dist dist-programs check-reproducible clean

all: build

# The program's build needs a C++ compiler, CMake and make, and nothing else: `make demo`
# installs only these. A build with the tests adds GoogleTest, zlib's headers for make-icon
# (tools/icon_tool.cmake), and Python, whose zlib reads make-icon's PNG files back.
PROGRAM_PACKAGES = cmake make g++
TEST_BUILD_PACKAGES = $(PROGRAM_PACKAGES) libgtest-dev zlib1g-dev python3

deps:
	@bash scripts/ensure-packages.sh $(TEST_BUILD_PACKAGES)

build: deps
	cmake -S . -B $(BUILD) -DMISSIONFIX_WERROR=ON -DMISSIONFIX_TESTS=ON
	cmake --build $(BUILD) -j$(JOBS)

# The program and the sample generator alone, in the folder `make test` builds in: a folder not
# configured yet is configured without the tests (which `make test` then turns on), one that is
# keeps its configuration.
demo:
	@bash scripts/ensure-packages.sh $(PROGRAM_PACKAGES)
	cmake -S . -B $(BUILD) -DMISSIONFIX_WERROR=ON \
	    $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DMISSIONFIX_TESTS=OFF)
	cmake --build $(BUILD) -j$(JOBS) --target missionfix make-mission
	@rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	$(BUILD)/tools/make-mission $(BUILD)/demo/hill.dat
	cd $(BUILD)/demo && ../missionfix hill.dat </dev/null
	@echo "mission:       $(BUILD)/demo/hill.dat"
	@echo "repaired copy: $(BUILD)/demo/hill.dat._at"
	@echo "land picture:  $(BUILD)/demo/hill.dat.bmp"

# pandoc makes README.txt of the Windows archive (scripts/readme-text.sh), which a test checks;
# the page's tests in node need its npm packages (typescript), the zip writer's readers and
# esbuild, which the test of the page's bundles runs.
test: build check-shell
	@bash scripts/ensure-packages.sh pandoc esbuild
	@bash scripts/web-test-tools.sh unzip python3
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(TEST_FUZZ_SECONDS)

.PHONY: check-shell
check-shell:
	@bash scripts/ensure-packages.sh shellcheck git
	bash scripts/check-shell.sh

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DMISSIONFIX_WERROR=ON -DMISSIONFIX_SANITIZE=address,undefined
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS)

fuzz:
	@bash scripts/ensure-packages.sh cmake make clang libclang-rt-14-dev
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DMISSIONFIX_WERROR=ON \
	    -DMISSIONFIX_TESTS=OFF -DMISSIONFIX_FUZZ=ON -DMISSIONFIX_SANITIZE=address,undefined
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target mission-fuzzer make-mission
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench:
	@bash scripts/ensure-packages.sh cmake make g++ strace time
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DMISSIONFIX_WERROR=ON \
	    -DMISSIONFIX_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target missionfix missionfix-bench
	$(BENCH_BUILD)/bench/missionfix-bench $(BENCH_BUILD)/missionfix --work $(BENCH_BUILD)/work \
	    $(if $(BENCH_AGAINST),--against $(BENCH_AGAINST))
	$(MAKE) --no-print-directory bench-web

# The page against the program: the typical mission and 64 MiB of text, as ratios;
# BENCH_WEB_LARGEST=1 adds a mission of 511 MiB, the page's peak memory at its limit.
bench-web: web
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DMISSIONFIX_WERROR=ON \
	    -DMISSIONFIX_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target missionfix make-mission
	bash scripts/bench-web.sh $(WEB_BUILD) $(BENCH_BUILD)

windows:
	@bash scripts/ensure-packages.sh $(WINDOWS_PACKAGES)
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DMISSIONFIX_WERROR=ON
	cmake --build $(WINDOWS_BUILD) -j$(JOBS)

# The Windows door's unit tests (tests/door/), a Windows program of their own with GoogleTest
# built from Debian's sources, by the cross compiler's variant with POSIX threads, in a folder
# of their own: cmake/mingw-i686-posix.cmake says why. The tool that makes the code-page tables
# is built beside them, so that every Windows test run builds it from the list of code pages.
windows-door-tests:
	@bash scripts/ensure-packages.sh $(WINDOWS_PACKAGES) g++-mingw-w64-i686-posix googletest
	cmake -S . -B $(WINDOWS_DOOR_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-posix.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DMISSIONFIX_WERROR=ON -DMISSIONFIX_DOOR_TESTS=ON
	cmake --build $(WINDOWS_DOOR_BUILD) -j$(JOBS) --target door_tests code-page-tables

test-windows: build windows windows-door-tests
	@bash scripts/ensure-packages.sh $(WINE_PACKAGES) $(WINDOWS_CHECK_PACKAGES)
	JOBS=$(JOBS) bash scripts/test-windows.sh $(BUILD) $(WINDOWS_BUILD) \
	    $(WINDOWS_DOOR_BUILD)/tests/door/door_tests.exe

# The code-page tables of text/code_pages/ made anew from Windows' own conversion, under wine.
code-page-tables: windows-door-tests
	@bash scripts/ensure-packages.sh $(WINE_PACKAGES)
	bash scripts/make-code-page-tables.sh $(WINDOWS_BUILD) \
	    $(WINDOWS_DOOR_BUILD)/tests/door/code-page-tables.exe text/code_pages

# The end-to-end tests compare the i686 program's files with those of this machine's program.
test-i686: build
	@bash scripts/ensure-packages.sh $(I686_PACKAGES)
	cmake -S . -B $(I686_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux.cmake -DMISSIONFIX_WERROR=ON \
	    -DMISSIONFIX_NATIVE_PROGRAM=$(abspath $(BUILD))/missionfix
	cmake --build $(I686_BUILD) -j$(JOBS)
	JOBS=$(JOBS) bash scripts/test-i686.sh $(I686_BUILD)

# The browser page, a release build: the same bytes from the same commit in any folder.
web:
	@bash scripts/ensure-packages.sh $(WEB_PACKAGES)
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DMISSIONFIX_WERROR=ON \
	    -DMISSIONFIX_TESTS=OFF
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j$(JOBS)

# The page in Chromium, Firefox and WebKitGTK, compared with this machine's program (and its tools).
test-web: build web
	@bash scripts/ensure-packages.sh $(WEB_TEST_PACKAGES)
	bash scripts/test-web.sh $(WEB_BUILD) $(BUILD)
	MISSIONFIX_PAGE=$(WEB_BUILD)/missionfix.html MISSIONFIX_MAKE_MISSION=$(BUILD)/tools/make-mission \
	    node --test web/test/page_faults_test.mjs

# The programs the release archives hold: the Windows program (the one test-windows tests) and
# the Linux program linked statically, both release builds.
dist-programs: windows
	cmake -S . -B $(DIST_LINUX_BUILD) -DCMAKE_BUILD_TYPE=Release -DMISSIONFIX_WERROR=ON \
	    -DMISSIONFIX_TESTS=OFF -DMISSIONFIX_STATIC=ON
	cmake --build $(DIST_LINUX_BUILD) -j$(JOBS) --target missionfix

# The shipped Linux program is checked against this machine's, which the tests ran.
dist: build dist-programs web
	@bash scripts/ensure-packages.sh zip pandoc
	bash scripts/make-dist.sh $(WINDOWS_BUILD) $(DIST_LINUX_BUILD) $(BUILD) $(DIST) $(WEB_BUILD)

# diffoscope says what differs, inside the archives too (unzip's zipinfo lists a zip's members).
check-reproducible: dist
	@bash scripts/ensure-packages.sh diffoscope-minimal unzip
	JOBS=$(JOBS) bash scripts/check-reproducible.sh $(DIST) $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(WINDOWS_BUILD) \
	    $(WINDOWS_DOOR_BUILD) $(I686_BUILD) $(DIST_LINUX_BUILD) $(WEB_BUILD) $(DIST)
