# Thin wrapper over CMake: `make run` builds and runs the main program, `make test` builds and
# runs every test (a normal build, the check that the committed built-in images are what their
# sources compile to, then the unit tests again under ASan and UBSan).
JOBS ?= $(shell nproc)
BUILD ?= build
SAN_BUILD ?= build-san

.PHONY: deps build run test test-plain test-san bootstrap-check clean

deps:
	@bash .ci/deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash examples/run-main $(BUILD)

bootstrap-check: build
	tools/bootstrap --check --build $(BUILD)

test-plain: build bootstrap-check
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-san: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEFO_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS) -L unit

test: test-plain test-san

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
