#!/bin/sh
# package_test.sh BUILD_DIR VERSION SCRATCH_DIR: the SDK as an integrator and a crash analyst
# meet it. `cmake --install` lays out exactly the SDK's files and `cpack` zips the same; each
# binary is stripped and its debug file is found through its debug link (by llvm-symbolizer for
# an address, as from a crash dump, and by GDB); the header carries the version; the package
# config refuses a project that is not for 64-bit Windows. The SDK's example agent is then
# configured from the installed SDK (its project says cmake_minimum_required(VERSION 3.20))
# with each shipped toolchain file, built, checked to import the DLL under its compiler's
# names, and run under Wine, where no wireless library is installed. The shipped binaries are
# read for their hardening (check_hardening.sh).
build=$1; version=$2; scratch=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
objdump=x86_64-w64-mingw32-objdump
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$scratch"
mkdir -p "$scratch"
sdk="$scratch/sdk"
cmake --install "$build" --prefix "$sdk" > "$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; fail "cmake --install"; exit 1; }
binaries="bin/ZorvNetDetect.dll bin/ndctl.exe bin/ndlog.exe"
layout="$binaries bin/ZorvNetDetect.dll.debug bin/ndctl.exe.debug bin/ndlog.exe.debug
lib/ZorvNetDetect.dll.a lib/ZorvNetDetect.msvc.lib include/netdetect/ELWAWLAN.h
lib/cmake/ZorvNetDetect/ZorvNetDetectConfig.cmake lib/cmake/ZorvNetDetect/ZorvNetDetectConfigVersion.cmake
share/ZorvNetDetect/toolchains/mingw-w64-x86_64.cmake share/ZorvNetDetect/toolchains/clang-msvc-x86_64.cmake
share/ZorvNetDetect/example/CMakeLists.txt share/ZorvNetDetect/example/agent.cpp
share/doc/ZorvNetDetect/API.md share/doc/ZorvNetDetect/SDK.md share/doc/ZorvNetDetect/TOOLS.md share/doc/ZorvNetDetect/TROUBLESHOOTING.md share/doc/ZorvNetDetect/LICENSE
share/doc/ZorvNetDetect/images/night-report.png"
for file in $layout; do
  [ -f "$sdk/$file" ] || fail "the SDK lacks $file"
done
extra=$(cd "$sdk" && find . -type f | sed 's|^\./||' | sort | grep -vxF "$(printf '%s\n' $layout)")
[ -z "$extra" ] || fail "the SDK holds files beyond its layout: $extra"
echo "installed: $(cd "$sdk" && find . -type f | sort | tr '\n' ' ')"
# The SDK's documents link only to what the SDK ships.
sh "$root/tests/docs/check_links.sh" "$sdk"/share/doc/ZorvNetDetect/*.md || fail "a link of the SDK's documents leads nowhere"

# The shipped binaries, as installed (stripped, their symbols in the debug files), are hardened.
shipped=""
for file in $binaries; do shipped="$shipped $sdk/$file"; done
sh "$here/check_hardening.sh" "$objdump" $shipped || fail "the shipped binaries are not hardened"

# Stripped binaries whose debug link leads to their debug file: one function of each, by its
# address and by its name, must come back with its source file.
for entry in "bin/ZorvNetDetect.dll _ZN9netDetect8ELWAWLAN11GetInstanceEv netDetect::ELWAWLAN::GetInstance facade.cpp" \
             "bin/ndctl.exe main main ndctl.cpp" "bin/ndlog.exe main main ndlog.cpp"; do
  set -- $entry
  file=$1; symbol=$2; function=$3; source=$4
  "$objdump" -h "$sdk/$file" | grep -q '\.debug_' && fail "$file keeps its debug sections"
  "$objdump" -t "$sdk/$file" | grep -q '^\[ *[0-9]' && fail "$file keeps its symbol table"
  "$objdump" -h "$sdk/$file" | grep -q '\.gnu_debuglink' || fail "$file has no debug link"
  "$objdump" -h "$sdk/$file.debug" | grep -q '\.debug_info' || fail "$file.debug holds no debug information"
  address=$(llvm-nm "$sdk/$file.debug" | awk -v s="$symbol" '$3 == s { print "0x" $1; exit }')
  [ -n "$address" ] || { fail "$file.debug has no symbol $symbol"; continue; }
  found=$(llvm-symbolizer --obj="$sdk/$file" "$address")
  printf '%s\n' "$found" | grep -q "$source" || fail "llvm-symbolizer did not find $source for $address in $file: $found"
  found=$(gdb --batch -ex "info line $function" "$sdk/$file" 2>&1)
  printf '%s\n' "$found" | grep -q "$source" || fail "GDB did not find $source for $function in $file: $found"
done

major=${version%%.*}; rest=${version#*.}; minor=${rest%%.*}; patch=${rest#*.}
for line in "MAJOR $major" "MINOR $minor" "PATCH $patch" "STRING \"$version\""; do
  grep -q "^#define ZORV_NETDETECT_VERSION_${line%% *} ${line#* }\$" "$sdk/include/netdetect/ELWAWLAN.h" ||
    fail "the header lacks ZORV_NETDETECT_VERSION_${line%% *} ${line#* }"
done

example="$sdk/share/ZorvNetDetect/example"
# A native configure (this Linux machine's own compiler) finds the package and is refused.
if cmake -S "$example" -B "$scratch/agent-native" -G Ninja -DCMAKE_PREFIX_PATH="$sdk" > "$scratch/native.log" 2>&1; then
  fail "a native configure of the example accepted the SDK"
elif ! tr -s ' \n' '  ' < "$scratch/native.log" |
       grep -q "holds binaries for 64-bit Windows on x86-64 only, and the project is configured for Linux"; then
  cat "$scratch/native.log"; fail "the refusal of a native configure does not say why"
fi

# agent NAME TOOLCHAIN IMPORTED_NAME [CMAKE_ARGS...]: configure, build, check the import, run.
agent() {
  name=$1; toolchain=$sdk/share/ZorvNetDetect/toolchains/$2; imported=$3; shift 3
  dir="$scratch/agent-$name"
  if ! cmake -S "$example" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$sdk" \
         -DCMAKE_BUILD_TYPE=Release "$@" > "$scratch/$name.log" 2>&1 ||
     ! cmake --build "$dir" >> "$scratch/$name.log" 2>&1; then
    cat "$scratch/$name.log"; fail "the $name agent did not build"; return
  fi
  "$objdump" -p "$dir/agent.exe" | grep -qF "$imported" || fail "the $name agent does not import $imported"
  output=$("$root/scripts/wine-run" "$dir/agent.exe") || fail "the $name agent failed under Wine"
  output=$(printf '%s\n' "$output" | tr -d '\r')
  printf '%s\n' "$output"
  for line in "agent: built with the SDK of ZorvNetDetect $version" \
              "agent: NetDetectSupported before Initialize = 0x80040302" "agent: Initialize = 0x80040300"; do
    printf '%s\n' "$output" | grep -qxF "$line" || fail "the $name agent did not print: $line"
  done
}
agent mingw mingw-w64-x86_64.cmake "_ZN9netDetect8ELWAWLAN11GetInstanceEv"
agent clang-msvc clang-msvc-x86_64.cmake "?GetInstance@ELWAWLAN@netDetect@@SAPEAV12@XZ"
# The policy that decides how a toolchain's defaults survive, at its newer behaviour too.
agent clang-msvc-cmp0126 clang-msvc-x86_64.cmake "?GetInstance@ELWAWLAN@netDetect@@SAPEAV12@XZ" \
      -DCMAKE_POLICY_DEFAULT_CMP0126=NEW

# The zip holds the same layout under one top folder.
if cpack --config "$build/CPackConfig.cmake" -B "$scratch/cpack" > "$scratch/cpack.log" 2>&1; then
  zip=$(ls "$scratch"/cpack/ZorvNetDetect-*-win64.zip 2>/dev/null | head -n 1)
  if [ -z "$zip" ]; then
    fail "cpack made no ZorvNetDetect-<version>-win64.zip"
  else
    listing=$(cd "$scratch" && cmake -E tar tf "$zip" | grep -v '/$')
    for file in $layout; do
      printf '%s\n' "$listing" | grep -q "^ZorvNetDetect-[^/]*-win64/$file$" || fail "the zip lacks $file"
    done
    count=$(printf '%s\n' "$listing" | wc -l)
    [ "$count" -eq "$(printf '%s\n' $layout | wc -l)" ] || fail "the zip holds $count files, not the SDK's: $listing"
    mkdir -p "$scratch/unzipped" && (cd "$scratch/unzipped" && cmake -E tar xf "$zip")
    dll=$(ls "$scratch"/unzipped/*/bin/ZorvNetDetect.dll)
    gdb --batch -ex "info line netDetect::ELWAWLAN::GetInstance" "$dll" 2>&1 | grep -q facade.cpp ||
      fail "the zip's DLL does not lead GDB to its debug file"
    echo "zipped: $(basename "$zip")"
  fi
else
  cat "$scratch/cpack.log"; fail "cpack"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "the SDK installs and zips its files, its debug files are found, and both toolchains build and run its example"
