# The two commands: `make run` and `make test`. Everything else is a step they use.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DQUORVEL_WERROR=ON
endif
JOBS ?= $(shell nproc)

.PHONY: run test deps build ui host clean

run: build
	@scripts/run.sh

test: build
	@scripts/test.sh

deps:
	@scripts/install-deps.sh

build: deps ui host

# The interface must be built before the host: the host packs ui/dist into its asset table.
ui:
	@cd ui && npx tsc -b && npx vite build --logLevel warn

host: ui
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) ui/dist
