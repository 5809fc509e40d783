# Marshlight: the two commands that matter are `make demo` and `make test`; both install
# what building and testing need first (scripts/install-deps.sh). `make` and
# `make install` build and install only.
BUILD   ?= build
PREFIX  ?= /usr/local
DESTDIR ?=
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DMARSHLIGHT_WERROR=ON
endif

.PHONY: all deps configure build test demo install deb clean sanitize fuzz fuzz-smoke bench

all: build

deps:
	@scripts/install-deps.sh

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Every test, the replays of the fuzz corpora and the packaging checks included.
test: deps
	@$(MAKE) --no-print-directory build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: deps configure
	@echo "demo: building in $(BUILD) (log: $(BUILD)/build.log)"
	@cmake --build $(BUILD) -j $(JOBS) >$(BUILD)/build.log 2>&1 || { tail -40 $(BUILD)/build.log; exit 1; }
	@scripts/demo.sh $(BUILD)/bin

# Files land in $(DESTDIR)$(PREFIX): cmake --install adds DESTDIR to the prefix itself.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX) --strip

# A Debian package of the programs for /usr, built without the tests in its own folder.
DEB_BUILD ?= build-deb
deb:
	@cmake -S . -B $(DEB_BUILD) -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(DEB_BUILD) -j $(JOBS) >$(DEB_BUILD)/build.log 2>&1 || { tail -40 $(DEB_BUILD)/build.log; exit 1; }
	@cd $(DEB_BUILD) && cpack -G DEB >cpack.log 2>&1 || { tail -40 cpack.log; exit 1; }
	@ls $(DEB_BUILD)/package/*.deb

# The whole test suite built with ASan and UBSan. Every report of a test or of a program
# it runs lands in build-sanitize/sanitizer-logs; any report fails the target.
SANITIZE_LOGS = $(CURDIR)/build-sanitize/sanitizer-logs
sanitize:
	@rm -rf $(SANITIZE_LOGS) && mkdir -p $(SANITIZE_LOGS)
	@ASAN_OPTIONS=log_path=$(SANITIZE_LOGS)/asan:detect_leaks=1 \
	 UBSAN_OPTIONS=log_path=$(SANITIZE_LOGS)/ubsan:print_stacktrace=1:halt_on_error=1 \
	 $(MAKE) --no-print-directory test BUILD=build-sanitize \
	   CMAKE_FLAGS="$(CMAKE_FLAGS) -DMARSHLIGHT_SANITIZE=ON"; status=$$?; \
	 if [ -n "$$(ls -A $(SANITIZE_LOGS))" ]; then \
	   echo "sanitize: reports in $(SANITIZE_LOGS):"; cat $(SANITIZE_LOGS)/*; exit 1; fi; \
	 exit $$status

# libFuzzer targets (clang, ASan, UBSan) in build-fuzz on the seed corpus in fuzz/corpus,
# random and timed: a long run (make fuzz FUZZ_SECONDS=600) or a short one (fuzz-smoke).
# make test replays the corpus instead, the same every run.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_SMOKE_SECONDS ?= 12
fuzz-smoke:
	@scripts/install-deps.sh fuzz
	@fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

fuzz:
	@scripts/install-deps.sh fuzz
	@fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench:
	@scripts/install-deps.sh bench
	@$(MAKE) --no-print-directory build
	@scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-sanitize $(DEB_BUILD) $(FUZZ_BUILD)
