# Thin wrapper over CMake and CTest.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# Warnings as errors in every build below: CI sets WERROR=ON.
WERROR ?= OFF
PREFIX ?= /usr/local
# What the install rules of CMakeLists.txt put under PREFIX; uninstall removes these.
INSTALLED = bin/nibla32 share/man/man1/nibla32.1.gz share/man/man1/nibla32.1 \
            $(addprefix share/doc/nibla32/,copyright changelog.gz changelog README.md CHANGELOG.md)

.PHONY: all configure deps run test sanitize clang fuzz bench install uninstall package lintian \
        clean format format-check windows windows-test

# The build's progress lines go to a log; only a failure shows it, without make's own lines.
# $(2): the build folder, $(BUILD) when not given.
quiet_build = cmake --build $(or $(2),$(BUILD)) -j $(JOBS) --target $(1) >$(or $(2),$(BUILD))/build.log 2>&1 || \
	{ grep -v -e '^\[ *[0-9]*%\]' -e '^g\?make' -e '^Consolidate' $(or $(2),$(BUILD))/build.log; exit 1; }

all: configure
	@$(call quiet_build,nibla32)

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DNIBLA_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null

# The Debian packages that make test needs (tools/deps holds the lists).
deps:
	@bash tools/deps test

# Without FILE, a copy of the program itself: something to look at at once.
run:
	@bash tools/deps run
	@$(MAKE) --no-print-directory all
	@if [ -n "$(FILE)" ]; then ./$(BUILD)/nibla32 "$(FILE)"; \
	else cp $(BUILD)/nibla32 $(BUILD)/sample.bin && ./$(BUILD)/nibla32 $(BUILD)/sample.bin; fi

test: deps configure
	@if [ -f $(BUILD)/tests-skipped ]; then \
	  echo "make test needs GoogleTest, which CMake did not find."; \
	  echo "On Debian: apt-get install libgtest-dev libgmock-dev tmux"; \
	  exit 1; \
	fi
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Unit and scenario suites under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DNIBLA_SANITIZE=ON -DNIBLA_WERROR=$(WERROR) >/dev/null
	cmake --build build-asan -j $(JOBS) --target unit_tests scenario_tests
	cd build-asan && ctest --output-on-failure -j $(JOBS) -L 'unit|scenario'

# The whole tree with clang; unit and scenario suites.
clang:
	CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DNIBLA_WERROR=$(WERROR) >/dev/null
	cmake --build build-clang -j $(JOBS)
	cd build-clang && ctest --output-on-failure -j $(JOBS) -L 'unit|scenario'

# The Windows console program, cross-built with mingw-w64: build-win/nibla32.exe, static.
WIN_BUILD ?= build-win
GTEST_SOURCE ?= /usr/src/googletest
# Quiet as make is: the configure and build logs show only on a failure.
windows:
	@mkdir -p $(WIN_BUILD)
	@cmake -S . -B $(WIN_BUILD) -DCMAKE_BUILD_TYPE=Release -DNIBLA_WERROR=$(WERROR) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DNIBLA_GTEST_SOURCE=$(GTEST_SOURCE) \
	  >$(WIN_BUILD)/configure.log 2>&1 || { cat $(WIN_BUILD)/configure.log; exit 1; }
	@$(call quiet_build,nibla32,$(WIN_BUILD))

# The unit and scenario suites and the journeys of nibla32.exe, under wine.
windows-test: windows
	cmake --build $(WIN_BUILD) -j $(JOBS)
	bash tests/windows/run.sh $(WIN_BUILD)

FUZZ_SECONDS ?= 60
fuzz:
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DNIBLA_FUZZ=ON -DNIBLA_TESTS=OFF \
	  -DNIBLA_WERROR=$(WERROR) >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	@ran=0; for f in build-fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; \
	  echo "== $$f for $(FUZZ_SECONDS)s"; \
	  dict=tests/fuzz/$$(basename $$f).dict; [ -f $$dict ] && opts=-dict=$$dict || opts=; \
	  "$$f" -max_total_time=$(FUZZ_SECONDS) $$opts >build-fuzz/fuzz.log 2>&1 || { tail -n 40 build-fuzz/fuzz.log; exit 1; }; \
	  ran=$$((ran + 1)); \
	done; [ $$ran -gt 0 ] || { echo "no fuzz target was built (clang++ with libFuzzer is needed)"; exit 1; }

bench: configure
	cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done
	@for s in bench/*.sh; do [ -f "$$s" ] && bash "$$s" $(BUILD)/nibla32 || exit 1; done

install: all
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	@for f in $(INSTALLED); do \
	  p="$(DESTDIR)$(PREFIX)/$$f"; \
	  if [ -e "$$p" ] || [ -L "$$p" ]; then rm -f "$$p" && echo "-- Removed: $$p"; fi; \
	done
	@rmdir "$(DESTDIR)$(PREFIX)/share/doc/nibla32" 2>/dev/null || true

# A .deb for this machine (CPack); prints the package's path.
package: all
	@cd $(BUILD) && cpack -G DEB -B package >package.log 2>&1 || { cat package.log; exit 1; }
	@ls $(BUILD)/package/*.deb

# The package against Debian's policy: an error or a warning fails.
lintian: package
	lintian --fail-on error,warning --info $(BUILD)/package/*.deb

# The C++ files as .clang-format lays them out: format rewrites them, format-check (CI)
# fails on the first file that differs.
FORMATTED = $$(find src tests bench -name '*.cpp' -o -name '*.h' | sort)
format:
	clang-format -i $(FORMATTED)

format-check:
	@clang-format --dry-run -Werror $(FORMATTED) && echo "format-check: every file is formatted"

clean:
	rm -rf $(BUILD) build-asan build-clang build-fuzz build-nogtest $(WIN_BUILD)
