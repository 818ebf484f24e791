# The two everyday commands (see README.md); scripts/setup.sh installs what they need.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

.PHONY: run test test-quick bench clean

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

bench:
	bench/run-all.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
