# Entry points; see README.md.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: deps configure build test unit asan tsan bench demo fuzz-smoke clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit --timeout 600

# Sanitizer runs. ASan+UBSan covers every label. TSan covers unit and net only: the jni suite embeds a
# JVM whose threads, JIT code and signal handlers are not instrumented, so TSan cannot see its
# synchronisation and reports races inside HotSpot itself. e2e boots the whole stage over the code
# that net already covers, and runs under ASan only to keep the run short.
ASAN_LABELS ?= unit|net|e2e|jni
TSAN_LABELS ?= unit|net

asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=address $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -L "$(ASAN_LABELS)" --timeout 900

tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=thread $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --output-on-failure -j $(JOBS) -L "$(TSAN_LABELS)" --timeout 900

bench:
	bash scripts/install-deps.sh --bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bash bench/run.sh build-bench

fuzz-smoke: deps
	bash scripts/fuzz-smoke.sh

demo: build
	$(BUILD)/apps/vornstage/vornstage demo

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
