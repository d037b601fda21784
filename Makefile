# The project's front door: `make run` and `make test`. It installs what the
# build needs and drives CMake; `cmake -S . -B build -G Ninja && cmake
# --build build` builds the same program.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
# The job count of every build, the browser page's own build inside it included.
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)

.PHONY: all setup build run test test-sanitize format tidy clean fuzz package install

all: build

setup:
	@scripts/bootstrap

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD)

run: build
	$(BUILD)/tildeshow

# The .deb (build/tildeshow_VERSION_ARCH.deb), and installing into /usr
# (DESTDIR=... for a staging folder).
package: build
	cmake --build $(BUILD) --target package

install: build
	cmake --install $(BUILD)

# The sanitized build has no browser page and no Windows viewer: its tests
# leave the browser and Windows out.
$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTILDESHOW_SANITIZE=ON \
	  -DTILDESHOW_WEB=OFF -DTILDESHOW_WINDOWS=OFF

# Every test in the normal build; then the unit, scenario and property tests
# again under ASan and UBSan. The real-terminal, DOSBox and real-mode
# differential runs stay in the normal build, where they take minutes.
test: build $(ASAN_BUILD)/build.ninja
	@scripts/bootstrap browser $(BUILD)/browser
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	cmake --build $(ASAN_BUILD)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE 'e2e|dosbox|differential|browser|windows'

# The libFuzzer targets, built with clang, each run FUZZ_SECONDS at once.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS = fuzz_image_reader fuzz_viewer fuzz_key_decoder fuzz_make

fuzz:
	@scripts/bootstrap fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTILDESHOW_FUZZ=ON -DTILDESHOW_TESTS=OFF -DTILDESHOW_WEB=OFF
	cmake --build $(FUZZ_BUILD) --target $(FUZZERS)
	fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The benchmarks, in the build that ships (make and make package: -O2, its
# debug information never loaded): the 8086 viewer on the test PC's 8088
# clock against its floors, the viewer in-process, then tildeshow against
# less in an 80x25 pseudo-terminal, side by side with ratios (20 starts and
# 20 repeats of each key on each of three documents; a few minutes), their
# tables in the Markdown of docs/performance.md.
BENCH_BUILD ?= build-bench
BENCH_SECONDS ?= 10

# The Windows viewer under wine beside the terminal viewer: start to the
# first frame and memory (docs/windows.md), in the normal build.
.PHONY: bench-windows
bench-windows: build
	bench/windows_bench.py $(BUILD)/tildeshow --starts 10

.PHONY: bench
bench: setup
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILDESHOW_BENCH=ON \
	  -DTILDESHOW_TESTS=OFF -DTILDESHOW_WEB=OFF -DCMAKE_CXX_FLAGS=-Wno-error=restrict
	cmake --build $(BENCH_BUILD) --target tildeshow viewer_bench pty_bench authoring_bench clock_bench
	$(BENCH_BUILD)/bench/clock_bench
	$(BENCH_BUILD)/bench/viewer_bench --benchmark_min_time=0.5
	$(BENCH_BUILD)/bench/authoring_bench --benchmark_min_time=0.5
	$(BENCH_BUILD)/bench/pty_bench $(BENCH_BUILD)/tildeshow --seconds $(BENCH_SECONDS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# clang-tidy with the repository's .clang-tidy over the native sources, from
# the build folder's compile commands.
tidy: $(BUILD)/build.ninja
	git ls-files 'src/*.cpp' 'apps/tildeshow/*.cpp' 'tests/*.cpp' 'tools/*.cpp' \
	  | xargs -P $(JOBS) -n 8 clang-tidy -p $(BUILD) --quiet

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
