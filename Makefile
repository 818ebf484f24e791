# The two everyday commands (see README.md); scripts/setup.sh installs what they need.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

.PHONY: run test test-quick test-asan bench clean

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

clean:
	rm -rf $(BUILD_DIR)
