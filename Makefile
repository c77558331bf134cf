# Thin wrapper over CMake: `make run` builds and runs the main program, `make test` builds and
# runs every test (a normal build, the check that the committed built-in images are what their
# sources compile to, then the unit tests again under ASan and UBSan, then a few logic-program
# tests on a build that collects the heap at every heap test).
JOBS ?= $(shell nproc)
BUILD ?= build
SAN_BUILD ?= build-san
STRESS_BUILD ?= build-stress
# Logic-program tests the collect-at-every-heap-test build runs in CI: collections, woken goals,
# code on the heap, and consulting a source whose .w cannot be written. Such a build runs them
# many times slower, so each may run for longer than a plain run.
STRESS_TESTS ?= pl_gc_|pl_wakeup_|pl_packs_cf$$|pl_boot_consult_read_only
# The table of binders and observers of woken goals (hundreds of compiled cases) would run for
# minutes there; the other woken-goal tests cover the same paths under that build.
STRESS_SKIP ?= pl_wakeup_binders

.PHONY: deps build run test test-plain test-san test-gc-stress bootstrap-check clean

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

test-gc-stress: deps
	cmake -S . -B $(STRESS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEFO_GC_STRESS=ON
	cmake --build $(STRESS_BUILD) -j $(JOBS) --target plurn pty_session
	PL_TEST_SECONDS=280 ctest --test-dir $(STRESS_BUILD) --output-on-failure -j $(JOBS) --timeout 300 -R '$(STRESS_TESTS)' -E '$(STRESS_SKIP)'

test: test-plain test-san test-gc-stress

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(STRESS_BUILD)
