# The two commands: `make run` and `make test`. Everything else is a step they use.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DQUORVEL_WERROR=ON
endif
JOBS ?= $(shell nproc)
export BUILD_DIR

.PHONY: run test test-sanitizers deps build ui configure clean

# Builds only what it starts: the window and the local service.
run: deps ui configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quorvel quorvel-service
	@scripts/run.sh

test: build
	@scripts/test.sh

# The C++ tests alone, built with the address and undefined-behaviour sanitizers in their own
# folder (build-asan); `make test` runs them as one of its stages.
test-sanitizers: deps ui
	@scripts/sanitizer-tests.sh

deps:
	@scripts/install-deps.sh

build: deps ui configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The interface must be built before the host: the host packs ui/dist into its asset table.
ui: deps
	@cd ui && npx tsc -b && npx vite build --logLevel warn

configure: ui
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

clean:
	rm -rf $(BUILD_DIR) build-asan ui/dist
