#!/usr/bin/env bash
# Packaging checks, each a test of its own:
#   packaging_test.sh CASE SOURCE_DIR BUILD_DIR
#   install   cmake --install into a DESTDIR: the exact tree, stripped programs, links,
#             the man pages and the documentation folder
#   minimal   the programs build with BUILD_TESTING off and GoogleTest hidden
#   deps      scripts/install-deps.sh against a stand-in apt-get
#   deb       the CPack package for /usr: dpkg -i and dpkg -r in a scratch root (root
#             only), lintian clean of errors (skipped where lintian is not installed)
set -uo pipefail
case_name=${1:?case}
source_dir=${2:?source dir}
build_dir=${3:?build dir}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-packaging.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_eq() {   # expect_eq WHAT ACTUAL EXPECTED
  [ "$2" == "$3" ] || { fail "$1"; diff <(echo "$3") <(echo "$2") | sed 's/^/    /'; }
}

programs="ARCNOTES QUILLPAD RECFORGE SORTDESK XFERTRIM"
file_pages="marshlight-srconfig marshlight-dirmast marshlight-uploads marshlight-sortdesk.log marshlight-notefile marshlight-priv.dat"
lower() { echo "$1" | tr A-Z a-z; }
# The installed tree below the prefix, as find lists it: programs, links, pkzip, the
# compressed pages with a link for each lower-case program link, the documentation folder.
expected_tree() {
  local p
  {
    echo bin
    for p in $programs; do echo "bin/$p"; echo "bin/$(lower "$p") -> $p"; done
    echo bin/move
    echo libexec; echo libexec/marshlight; echo libexec/marshlight/pkzip
    echo share; echo share/doc; echo share/doc/marshlight
    for p in README.md.gz changelog.gz copyright; do echo "share/doc/marshlight/$p"; done
    echo share/man; echo share/man/man1; echo share/man/man5
    for p in $programs move marshlight-pkzip; do echo "share/man/man1/$p.1.gz"; done
    for p in $programs; do echo "share/man/man1/$(lower "$p").1.gz -> $p.1.gz"; done
    for p in $file_pages; do echo "share/man/man5/$p.5.gz"; done
  } | LC_ALL=C sort
}
list_tree() {   # list_tree DIR: every path below DIR, links with their targets

  (cd "$1" && find . -mindepth 1 \( -type l -printf '%P -> %l\n' \) -o -printf '%P\n') | LC_ALL=C sort
}
configured_prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build_dir/CMakeCache.txt")
version=$("$build_dir/bin/SORTDESK" --version | cut -d' ' -f3)

# The pages and the documentation folder below the installed prefix TREE: each page
# compressed by gzip -9n (the same bytes again: best compression, no name, no time),
# formatting without a warning, naming only pages and files that are installed (a path
# written with the build's prefix is looked for below TREE), never the source tree; each
# file page named by a program's page; README, changelog and copyright as they should be.
check_documentation() {
  local tree=$1 page name text ref path warnings
  for page in "$tree"/share/man/man[15]/*.gz; do
    [ -L "$page" ] && continue
    name=${page#"$tree"/share/man/}
    text=$(zcat "$page")
    cmp -s <(zcat "$page" | gzip -9n) "$page" || fail "$name is not compressed by gzip -9n"
    if command -v groff >/dev/null; then
      warnings=$(groff -man -ww -z <<<"$text" 2>&1)
      [ -z "$warnings" ] || fail "$name: groff warns: $warnings"
    fi
    ! grep -q 'source tree' <<<"$text" || fail "$name points at the source tree"
    for ref in $(sed -n 's/^\.BR \([^ ]*\) (\([1-8]\)).*/\1.\2/p' <<<"$text"); do
      [ -e "$tree/share/man/man${ref##*.}/$ref.gz" ] || fail "$name names $ref, which is not installed"
    done
    for path in $(grep -o "$configured_prefix/[^ ,)]*" <<<"$text"); do
      [ -e "$tree/${path#"$configured_prefix"/}" ] || fail "$name names $path, which is not installed"
    done
  done
  text=$(zcat "$tree"/share/man/man1/*.1.gz)
  for name in $file_pages; do
    grep -q "^\.BR $name (5)" <<<"$text" || fail "no program's page names $name(5)"
  done
  local doc=$tree/share/doc/marshlight
  cmp -s <(zcat "$doc/README.md.gz") "$source_dir/README.md" || fail "the README installed is not README.md"
  expect_eq "the changelog's latest entry" "$(zcat "$doc/changelog.gz" | head -1)" \
    "marshlight ($version) unstable; urgency=medium"
  expect_eq "the copyright file's format" "$(head -1 "$doc/copyright")" \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
}

case "$case_name" in
install)
  stage=$scratch/stage
  DESTDIR=$stage cmake --install "$build_dir" --prefix /usr --strip >"$scratch/log" 2>&1 ||
    { cat "$scratch/log"; fail "cmake --install"; }
  echo "installed tree:"; (cd "$stage" && find . | LC_ALL=C sort | sed 's/^/    /')
  expect_eq "the tree below DESTDIR is DESTDIR/usr alone" "$(ls -A "$stage")" "usr"
  expect_eq "the installed tree" "$(list_tree "$stage/usr")" "$(expected_tree)"
  for f in $programs move; do
    readelf -S "$stage/usr/bin/$f" | grep -q '\.symtab' && fail "$f is not stripped"
    [ -x "$stage/usr/bin/$f" ] || fail "$f is not executable"
  done
  readelf -S "$stage/usr/libexec/marshlight/pkzip" | grep -q '\.symtab' && fail "pkzip is not stripped"
  expect_eq "sortdesk through its link" "$("$stage/usr/bin/sortdesk" --version | cut -d' ' -f1-2)" \
    "SORTDESK (Marshlight)"
  for f in $programs move marshlight-pkzip; do
    man -l "$stage/usr/share/man/man1/$f.1.gz" >/dev/null 2>&1 || ! command -v man >/dev/null ||
      fail "man page $f.1 does not format"
  done
  check_documentation "$stage/usr"
  ;;

minimal)
  # Only a compiler and CMake: GoogleTest and Google Benchmark are hidden.
  b=$scratch/build
  cmake -S "$source_dir" -B "$b" -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_BUILD_TYPE=None >"$scratch/log" 2>&1 ||
    { cat "$scratch/log"; fail "configure without the tests"; }
  cmake --build "$b" -j "${JOBS:-4}" >>"$scratch/log" 2>&1 || { tail -30 "$scratch/log"; fail "build"; }
  expect_eq "the programs built" "$(ls "$b/bin" | LC_ALL=C sort | tr '\n' ' ')" \
    "ARCNOTES QUILLPAD RECFORGE SORTDESK XFERTRIM move pkzip "
  [ -z "$(find "$b" -type f \( -name '*_test' -o -name '*_bench' -o -name '*_replay' \))" ] ||
    fail "tests or benchmarks were built"
  ;;

deps)
  # The stand-in apt-get knows the names in $scratch/known. Installing a package makes
  # its tool a stand-in in $stubs, or its library known to the stand-in pkg-config.
  stubs=$scratch/stubs tools=$scratch/tools
  mkdir -p "$stubs" "$tools"
  for t in sed head mktemp rm id cat grep tr chmod cut; do ln -s "$(command -v "$t")" "$tools/$t"; done
  cat >"$scratch/apt-get" <<EOF
#!/bin/bash
stubs='$stubs'; scratch='$scratch'
EOF
  cat >>"$scratch/apt-get" <<'EOF'
echo "apt-get $*" >>"$scratch/apt.log"
known() { grep -qx "$1" "$scratch/known"; }
make_tool() { printf '#!/bin/bash\nexit 0\n' >"$stubs/$1"; chmod +x "$stubs/$1"; }
[ "$1" = update ] && exit 0
if [ "$1" = -s ]; then known "$3" && exit 0; echo "E: Unable to locate package $3"; exit 100; fi
shift
for name in "$@"; do case $name in -*) continue ;; esac
  known "$name" || { echo "E: Unable to locate package $name"; exit 100; }; done
for name in "$@"; do
  case $name in
  -*) ;;
  g++) make_tool c++ ;;
  pkgconf|pkg-config) printf '#!/bin/bash\n[ "$1" = --exists ] && grep -qx "$2" %s/libs\n' "$scratch" >"$stubs/pkg-config"
     chmod +x "$stubs/pkg-config" ;;
  libgtest-dev) echo gtest >>"$scratch/libs" ;;
  libzip-dev) echo libzip >>"$scratch/libs" ;;
  libncurses-dev) echo tinfo >>"$scratch/libs" ;;
  libbenchmark-dev) echo benchmark >>"$scratch/libs" ;;
  clang) printf '#!/bin/bash\n[ "$1" = --version ] && { echo "Debian clang version 16.0.6"; exit 0; }\n[ -e %s/runtime ]\n' "$scratch" >"$stubs/clang++"
     chmod +x "$stubs/clang++" ;;
  libclang-rt-16-dev|libclang-rt-dev|libclang-common-16-dev) touch "$scratch/runtime" ;;
  *) make_tool "$name" ;;
  esac
done
EOF
  chmod +x "$scratch/apt-get"
  run_deps() {   # run_deps MODE WITH_APT: the script's output and exit code in $out, $status
    rm -rf "$stubs"/* "$scratch/libs" "$scratch/runtime" "$scratch/apt.log"
    touch "$scratch/libs"
    [ "$2" = yes ] && ln -s "$scratch/apt-get" "$stubs/apt-get"
    out=$(PATH="$stubs:$tools" /bin/bash "$source_dir/scripts/install-deps.sh" "$1" 2>&1)
    status=$?
  }
  installed() { grep '^apt-get install' "$scratch/apt.log" | sed 's/^apt-get install -y -qq //' | tr '\n' ' '; }

  # An older release without pkgconf: pkg-config is taken instead.
  printf '%s\n' g++ make cmake pkg-config libzip-dev libncurses-dev libgtest-dev zip unzip tmux lintian >"$scratch/known"
  run_deps test yes
  expect_eq "test deps: exit code ($out)" "$status" 0
  expect_eq "test deps: the names installed" "$(installed)" "g++ make cmake pkg-config libzip-dev libncurses-dev libgtest-dev zip unzip tmux lintian "
  # A release without tmux: the script says which and stops, installing nothing.
  printf '%s\n' g++ make cmake pkgconf libzip-dev libncurses-dev libgtest-dev zip unzip lintian >"$scratch/known"
  run_deps test yes
  expect_eq "no tmux: exit code" "$status" 1
  expect_eq "no tmux: message" "$out" "install-deps: no package of this release provides tmux (tried: tmux)"
  expect_eq "no tmux: nothing installed" "$(installed)" ""
  # Without apt: the missing tools and libraries listed.
  run_deps test no
  expect_eq "no apt: exit code" "$status" 1
  expect_eq "no apt: message" "$out" "install-deps: missing: a C++ compiler (c++), make, cmake, pkg-config, libzip (pkg-config libzip), ncurses' libtinfo (pkg-config tinfo), GoogleTest (pkg-config gtest), zip, unzip, tmux, lintian; there is no apt-get here: install them with the system's package manager"
  # Fuzzing: clang first, then the runtime that matches it, as there is no unversioned one.
  printf '%s\n' clang libclang-rt-16-dev >"$scratch/known"
  run_deps fuzz yes
  expect_eq "fuzz deps: exit code ($out)" "$status" 0
  expect_eq "fuzz deps: the names installed" "$(installed)" "clang libclang-rt-16-dev "
  # No runtime at all: optional, so the script says fuzzing is skipped and succeeds.
  printf '%s\n' clang >"$scratch/known"
  run_deps fuzz yes
  expect_eq "no runtime: exit code" "$status" 0
  expect_eq "no runtime: last line" "$(echo "$out" | tail -1)" "install-deps: make fuzz skips fuzzing without it"
  run_deps bench no
  expect_eq "bench without apt: exit code" "$status" 0
  ;;

deb)
  if [ "$(id -u)" -ne 0 ] || ! command -v dpkg >/dev/null || ! command -v cpack >/dev/null; then
    echo "deb: needs root, dpkg and cpack; skipped"
    exit 0
  fi
  # For /usr, as make deb builds it (whatever prefix this build was configured with).
  prefix=/usr
  (cd "$build_dir" && cpack -G DEB -B "$scratch/package" -D CPACK_PACKAGING_INSTALL_PREFIX=$prefix \
     >"$scratch/log" 2>&1) || { cat "$scratch/log"; fail "cpack"; }
  deb=$(ls "$scratch"/package/*.deb 2>/dev/null | head -1)
  [ -n "$deb" ] || { fail "no package built"; exit 1; }
  expect_eq "the package's version" "$(dpkg-deb -f "$deb" Version)" "$version"
  if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" >"$scratch/lintian" 2>&1; status=$?
    echo "lintian:"; grep -v 'running with root privileges' "$scratch/lintian" | sed 's/^/    /'
    [ $status -eq 0 ] || fail "lintian reports errors"
  else
    echo "deb: lintian is not installed; its check is skipped"
  fi
  root=$scratch/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  # The scratch root holds no libraries: their dependencies are not checked there.
  dpkg --root="$root" --force-depends -i "$deb" >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "dpkg -i"; }
  expect_eq "the tree dpkg installed" "$(list_tree "$root$prefix")" "$(expected_tree)"
  check_documentation "$root$prefix"
  expect_eq "dpkg status" "$(dpkg --root="$root" -s marshlight 2>/dev/null | sed -n 's/^Status: //p')" "install ok installed"
  dpkg --root="$root" -r marshlight >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "dpkg -r"; }
  expect_eq "after dpkg -r only dpkg's own files are left" \
    "$(cd "$root" && find . -mindepth 1 -not -path './var*' | LC_ALL=C sort)" ""
  dpkg --root="$root" -s marshlight >/dev/null 2>&1 && fail "dpkg still knows the package after dpkg -r"
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac

[ $failures -eq 0 ] && echo "$case_name: ok"
exit $((failures > 0))
