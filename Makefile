# The two commands a newcomer needs: `make demo` and `make test`. Each installs what it needs.
BUILD ?= build
JOBS ?= 2

.PHONY: all deps build demo test clean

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

clean:
	rm -rf $(BUILD)
