# The two commands a newcomer needs: `make demo` and `make test`. Each installs what it needs.
#
#   make windows        the 32-bit Windows program, cross-compiled: build-win32/missionfix.exe
#   make test-windows   the end-to-end tests on the Windows program, run under wine
BUILD ?= build
WINDOWS_BUILD ?= build-win32
WINDOWS64_BUILD ?= build-win64
JOBS ?= 2
WINDOWS_PACKAGES = cmake make g++-mingw-w64-i686
# wine64 and the 64-bit cross compiler stand in where the kernel runs no 32-bit code.
WINE_PACKAGES = wine wine32:i386 wine64 g++-mingw-w64-x86-64

.PHONY: all deps build demo test windows test-windows clean

all: build

deps:
	@bash scripts/ensure-packages.sh cmake make g++ libgtest-dev

build: deps
	cmake -S . -B $(BUILD) -DMISSIONFIX_WERROR=ON
	cmake --build $(BUILD) -j$(JOBS)

demo: build
	@rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	$(BUILD)/tools/make-mission $(BUILD)/demo/hill.dat
	cd $(BUILD)/demo && ../missionfix hill.dat </dev/null
	@echo "mission:       $(BUILD)/demo/hill.dat"
	@echo "repaired copy: $(BUILD)/demo/hill.dat._at"
	@echo "land picture:  $(BUILD)/demo/hill.dat.bmp"

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

windows:
	@bash scripts/ensure-packages.sh $(WINDOWS_PACKAGES)
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DMISSIONFIX_WERROR=ON
	cmake --build $(WINDOWS_BUILD) -j$(JOBS)

test-windows: build windows
	@bash scripts/ensure-packages.sh $(WINE_PACKAGES)
	JOBS=$(JOBS) bash scripts/test-windows.sh $(BUILD) $(WINDOWS_BUILD) $(WINDOWS64_BUILD)

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(WINDOWS64_BUILD)
