# Thin wrapper over CMake + Ninja. Every target installs missing packages first.
BUILD ?= build
CHECK_BUILD ?= build-check
CLANG_BUILD ?= build-clang
CLANG_CXX ?= clang++
JOBS ?= $(shell nproc)
# Warnings as errors: off so a newer compiler never stops a user's build; CI sets WERROR=ON.
WERROR ?= OFF
# Line tables only (-g1): backtraces and a debugger's line numbers stay, and the tree builds about a
# quarter faster than with full debug information (make check keeps it whole).
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
CHECK_FLAGS ?= -DCMAKE_BUILD_TYPE=Debug -DIRONRACE_SANITIZE=ON -DIRONRACE_BENCH=OFF
CLANG_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(CLANG_CXX)

.PHONY: all deps clang-deps build run test bench check clang clean FORCE

all: build

deps:
	@./scripts/install-deps.sh

clang-deps:
	@IRONRACE_CLANG=1 ./scripts/install-deps.sh

# $(call configure,DIR,FLAGS,DEPS): DIR/build.ninja, configured once and again only when FLAGS change
# (Ninja itself re-runs CMake when a CMakeLists.txt changes). DIR/.cmake-flags keeps the last FLAGS and
# is rewritten only when they differ, so its time stamp says when they last changed.
define configure
$(1)/.cmake-flags: FORCE | $(3)
	@mkdir -p $(1)
	@printf '%s\n' '$(2)' | cmp -s - $$@ || printf '%s\n' '$(2)' > $$@
$(1)/build.ninja: $(1)/.cmake-flags
	@cmake -S . -B $(1) -G Ninja $(2)
	@touch $$@
endef
$(eval $(call configure,$(BUILD),$(CMAKE_FLAGS) -DIRONRACE_WERROR=$(WERROR),deps))
$(eval $(call configure,$(CHECK_BUILD),$(CHECK_FLAGS) -DIRONRACE_WERROR=$(WERROR),deps))
$(eval $(call configure,$(CLANG_BUILD),$(CLANG_FLAGS) -DIRONRACE_WERROR=$(WERROR),clang-deps))

build: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./$(BUILD)/src/app/ironrace $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benches
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

check: deps $(CHECK_BUILD)/build.ninja
	@cmake --build $(CHECK_BUILD) -j $(JOBS)
	@cd $(CHECK_BUILD) && ctest --output-on-failure -j $(JOBS)

# A Release tree built by Clang (installed on demand), so both compilers stay green.
clang: clang-deps $(CLANG_BUILD)/build.ninja
	@cmake --build $(CLANG_BUILD) -j $(JOBS) --target all benches

clean:
	rm -rf $(BUILD) $(CHECK_BUILD) $(CLANG_BUILD)
