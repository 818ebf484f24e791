# The two everyday commands (see README.md); scripts/setup.sh installs what they need.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

.PHONY: run test test-quick test-asan bench fuzz package package-check clean

# The programs alone (running them needs no test framework), then the window.
run:
	$(CONFIGURE) -DSTRANDLE_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)
	$(BUILD_DIR)/bin/strandle

test:
	$(CONFIGURE) -DSTRANDLE_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The tests without those labelled slow (every conversion preset through ffmpeg).
test-quick:
	$(CONFIGURE) -DSTRANDLE_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -LE slow

# The whole suite again, under AddressSanitizer and UndefinedBehaviorSanitizer,
# in a folder of its own. Qt's own allocations still held at exit are not
# reported.
ASAN_DIR = build-asan
ASAN_ENV = QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-asan:
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTRANDLE_TESTS=ON -DSTRANDLE_SANITIZE=ON
	$(ASAN_ENV) cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS)

bench:
	bench/run-all.sh $(BUILD_DIR)

# The fuzz targets (fuzz/README.md), built with clang, libFuzzer and the
# sanitizers in a folder of their own, then run one after the other for
# FUZZ_SECONDS each; any crash or broken promise fails the run.
FUZZ_DIR = build-fuzz
FUZZ_SECONDS ?= 60

fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
		-DSTRANDLE_TESTS=OFF -DSTRANDLE_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz-targets
	fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# The Debian package $(BUILD_DIR)/strandle_VERSION_ARCH.deb (packaging/Package.cmake).
# A build folder made before keeps its STRANDLE_TESTS, so the test build is
# reused; a new one is made without the tests, which packing does not need.
package:
	bash scripts/setup.sh package
	$(CONFIGURE) $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DSTRANDLE_TESTS=OFF)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && cpack -G DEB

# Installs that package on this machine, uses it as a user, purges it and
# lists what it left behind (as root: packaging/check-package.sh).
package-check: package
	packaging/check-package.sh "$$(ls -t $(BUILD_DIR)/strandle_*.deb | head -n 1)"

# The README's pictures in docs/screenshots, taken of the programs' own
# windows under Xvfb by the end-to-end tests, which need root as they do, and
# of the list's progress bars by the main window's test.
.PHONY: screenshots
screenshots:
	@test "$$(id -u)" = 0 || { echo "screenshots: the end-to-end tests need root" >&2; exit 1; }
	$(CONFIGURE) -DSTRANDLE_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target StrandleEndToEndTest BrowserEndToEndTest frmMainTest
	STRANDLE_README_SCREENSHOTS=$(CURDIR)/docs/screenshots $(BUILD_DIR)/tests/StrandleEndToEndTest \
		--gtest_filter='*PageButtons*:*TheListShows*'
	STRANDLE_README_SCREENSHOTS=$(CURDIR)/docs/screenshots $(BUILD_DIR)/tests/BrowserEndToEndTest \
		--gtest_filter='*VideoInAPage*/Direct'
	STRANDLE_README_SCREENSHOTS=$(CURDIR)/docs/screenshots QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/tests/frmMainTest \
		--gtest_filter='*TheListDrawsABar*'

clean:
	rm -rf $(BUILD_DIR)
