#!/usr/bin/env bash
# Checks the tools and libraries that Marshlight needs and installs the missing ones
# through apt-get, by the package names of the running Debian or Ubuntu release.
#   scripts/install-deps.sh        building and testing (make demo, make test): a C++20
#                                  compiler, make, CMake, pkg-config (to find the
#                                  libraries), libzip (SORTDESK's upload view), ncurses'
#                                  libtinfo (the terminal's features), GoogleTest,
#                                  Info-ZIP zip/unzip, tmux and lintian
#                                  (the tests use them)
#   scripts/install-deps.sh fuzz   clang and its fuzzer and sanitizer runtime (make fuzz)
#   scripts/install-deps.sh bench  Google Benchmark (make bench)
# What is present is found by command -v and pkg-config, whatever installed it. Without
# apt-get the script lists what is missing and stops (exit 1). The fuzz and benchmark
# dependencies are optional: when they cannot be had it says so and exits 0, and their
# targets say they are skipped. Prints nothing when everything is present.
set -uo pipefail

mode=${1:-test}
case "$mode" in test|fuzz|bench) ;; *) echo "usage: scripts/install-deps.sh [test|fuzz|bench]" >&2; exit 2 ;; esac
optional=false
[ "$mode" != test ] && optional=true

have_tool() { command -v "$1" >/dev/null 2>&1; }
have_library() { have_tool pkg-config && pkg-config --exists "$1" 2>/dev/null; }
clang_major() { clang++ --version 2>/dev/null | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1; }
# clang links a fuzz target with ASan and UBSan only when its runtime is installed.
have_fuzzer_runtime() {
  have_tool clang++ || return 1
  local probe
  probe=$(mktemp -d) || return 1
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1
  local status=$?
  rm -rf "$probe"
  return $status
}

# Each missing item: what it is, and the package names that may provide it, best first.
missing=()
candidates=()
need() {   # need WHAT CHECK... -- PACKAGE...
  local what=$1; shift
  local check=()
  while [ "$1" != -- ]; do check+=("$1"); shift; done
  shift
  "${check[@]}" && return
  missing+=("$what")
  candidates+=("$*")
}

check_all() {
  missing=(); candidates=()
  case "$mode" in
  test)
    need "a C++ compiler (c++)" have_tool c++ -- g++
    need "make" have_tool make -- make
    need "cmake" have_tool cmake -- cmake
    need "pkg-config" have_tool pkg-config -- pkgconf pkg-config
    need "libzip (pkg-config libzip)" have_library libzip -- libzip-dev
    need "ncurses' libtinfo (pkg-config tinfo)" have_library tinfo -- libncurses-dev
    need "GoogleTest (pkg-config gtest)" have_library gtest -- libgtest-dev
    need "zip" have_tool zip -- zip
    need "unzip" have_tool unzip -- unzip
    need "tmux" have_tool tmux -- tmux
    need "lintian" have_tool lintian -- lintian
    ;;
  fuzz)
    need "clang++" have_tool clang++ -- clang
    if have_tool clang++; then
      local v
      v=$(clang_major)
      need "clang's fuzzer and sanitizer runtime" have_fuzzer_runtime -- \
        libclang-rt-dev ${v:+libclang-rt-$v-dev libclang-common-$v-dev}
    fi
    ;;
  bench)
    need "Google Benchmark (pkg-config benchmark)" have_library benchmark -- libbenchmark-dev
    ;;
  esac
}

# Stops with the reason: exit 0 for the optional dependencies (their targets skip), else 1.
give_up() {
  echo "install-deps: $1"
  if $optional; then
    case "$mode" in
    fuzz) echo "install-deps: make fuzz skips fuzzing without it" ;;
    bench) echo "install-deps: make bench skips the Google Benchmark figures without it" ;;
    esac
    exit 0
  fi
  exit 1
}

join() { local IFS=','; local text="$*"; echo "${text//,/, }"; }

check_all
[ ${#missing[@]} -eq 0 ] && exit 0

if ! have_tool apt-get; then
  give_up "missing: $(join "${missing[@]}"); there is no apt-get here: install them with the system's package manager"
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  have_tool sudo || give_up "missing: $(join "${missing[@]}"); installing them needs root or sudo"
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null 2>&1

# The first name of each list that this release's apt knows.
packages=()
for i in "${!missing[@]}"; do
  chosen=""
  for name in ${candidates[$i]}; do
    if apt-get -s install "$name" >/dev/null 2>&1; then chosen=$name; break; fi
  done
  [ -n "$chosen" ] || give_up "no package of this release provides ${missing[$i]} (tried: ${candidates[$i]})"
  packages+=("$chosen")
done

echo "install-deps: installing ${packages[*]} (for $(join "${missing[@]}"))"
$sudo apt-get install -y -qq "${packages[@]}" >/dev/null || give_up "apt-get could not install ${packages[*]}"

# clang's runtime is chosen after clang itself is there: it must match its version.
if [ "$mode" = fuzz ]; then
  check_all
  if [ ${#missing[@]} -ne 0 ]; then
    for name in ${candidates[0]}; do
      if apt-get -s install "$name" >/dev/null 2>&1; then
        echo "install-deps: installing $name (for ${missing[0]})"
        $sudo apt-get install -y -qq "$name" >/dev/null && break
      fi
    done
  fi
fi
check_all
[ ${#missing[@]} -eq 0 ] || give_up "still missing after the installation: $(join "${missing[@]}")"
exit 0
