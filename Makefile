# Marshlight: the two commands that matter are `make demo` and `make test`.
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DMARSHLIGHT_WERROR=ON
endif

.PHONY: all deps configure build test demo install clean sanitize fuzz fuzz-smoke bench

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(if $(NO_FUZZ),true,$(MAKE) --no-print-directory fuzz-smoke)

demo: build
	@scripts/demo.sh $(BUILD)/bin

install: build
	@cmake --install $(BUILD) $(if $(DESTDIR),--prefix $(DESTDIR)$(PREFIX),)

# The whole test suite built with ASan and UBSan. Every report of a test or of a program
# it runs lands in build-sanitize/sanitizer-logs; any report fails the target.
SANITIZE_LOGS = $(CURDIR)/build-sanitize/sanitizer-logs
sanitize:
	@rm -rf $(SANITIZE_LOGS) && mkdir -p $(SANITIZE_LOGS)
	@ASAN_OPTIONS=log_path=$(SANITIZE_LOGS)/asan:detect_leaks=1 \
	 UBSAN_OPTIONS=log_path=$(SANITIZE_LOGS)/ubsan:print_stacktrace=1:halt_on_error=1 \
	 $(MAKE) --no-print-directory test BUILD=build-sanitize NO_FUZZ=1 \
	   CMAKE_FLAGS="$(CMAKE_FLAGS) -DMARSHLIGHT_SANITIZE=ON"; status=$$?; \
	 if [ -n "$$(ls -A $(SANITIZE_LOGS))" ]; then \
	   echo "sanitize: reports in $(SANITIZE_LOGS):"; cat $(SANITIZE_LOGS)/*; exit 1; fi; \
	 exit $$status

# libFuzzer targets (clang, ASan, UBSan) in build-fuzz on the seed corpus in fuzz/corpus:
# a short run of each in make test, a long one by hand (make fuzz FUZZ_SECONDS=600).
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_SMOKE_SECONDS ?= 12
fuzz-smoke: deps
	@fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

fuzz: deps
	@fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	@scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-sanitize
