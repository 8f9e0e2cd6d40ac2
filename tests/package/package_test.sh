#!/bin/sh
# package_test.sh BUILD_DIR OBJDUMP SCRATCH_DIR: the SDK as an agent's build meets it.
# `cmake --install` lays out bin/ (the DLL and the two tools, stripped), lib/ (both import
# libraries), include/netdetect/ELWAWLAN.h and the CMake package; `cpack` zips the same. A
# tiny agent (agent/) is then configured with find_package(ZorvNetDetect) and built twice,
# with MinGW-w64 and with clang for the Microsoft ABI; each must import the DLL under its own
# compiler's names and run under Wine.
build=$1; objdump=$2; scratch=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$scratch"
mkdir -p "$scratch"
sdk="$scratch/sdk"
cmake --install "$build" --prefix "$sdk" > "$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; fail "cmake --install"; exit 1; }
layout="bin/ZorvNetDetect.dll bin/ndctl.exe bin/ndlog.exe lib/ZorvNetDetect.dll.a lib/ZorvNetDetect.msvc.lib
include/netdetect/ELWAWLAN.h lib/cmake/ZorvNetDetect/ZorvNetDetectConfig.cmake
lib/cmake/ZorvNetDetect/ZorvNetDetectConfigVersion.cmake"
for file in $layout; do
  [ -f "$sdk/$file" ] || fail "the SDK lacks $file"
done
extra=$(cd "$sdk" && find . -type f | sed 's|^\./||' | sort | grep -vxF "$(printf '%s\n' $layout)")
[ -z "$extra" ] || fail "the SDK holds files beyond its layout: $extra"
for file in bin/ZorvNetDetect.dll bin/ndctl.exe bin/ndlog.exe; do
  "$objdump" -h "$sdk/$file" | grep -q '\.debug' && fail "$file keeps its debug sections"
  "$objdump" -t "$sdk/$file" | grep -q '^\[ *[0-9]' && fail "$file keeps its symbol table"
done
echo "installed: $(cd "$sdk" && find . -type f | sort | tr '\n' ' ')"

# agent BUILD_NAME TOOLCHAIN IMPORTED_NAME: configure, build, check the import, run.
agent() {
  name=$1; toolchain=$2; imported=$3
  dir="$scratch/agent-$name"
  if ! cmake -S "$here/agent" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$sdk" \
         -DCMAKE_BUILD_TYPE=Release > "$scratch/$name.log" 2>&1 ||
     ! cmake --build "$dir" >> "$scratch/$name.log" 2>&1; then
    cat "$scratch/$name.log"; fail "the $name agent did not build"; return
  fi
  "$objdump" -p "$dir/tiny_agent.exe" | grep -qF "$imported" || fail "the $name agent does not import $imported"
  "$root/scripts/wine-run" "$dir/tiny_agent.exe" || fail "the $name agent failed under Wine"
}
agent mingw "$root/cmake/mingw-w64-x86_64.cmake" "_ZN9netDetect8ELWAWLAN11GetInstanceEv"
agent clang-msvc "$here/clang-msvc.cmake" "?GetInstance@ELWAWLAN@netDetect@@SAPEAV12@XZ"

# The zip holds the same layout under one top folder.
if cpack --config "$build/CPackConfig.cmake" -B "$scratch/cpack" > "$scratch/cpack.log" 2>&1; then
  zip=$(ls "$scratch"/cpack/ZorvNetDetect-*-win64.zip 2>/dev/null | head -n 1)
  if [ -z "$zip" ]; then
    fail "cpack made no ZorvNetDetect-<version>-win64.zip"
  else
    listing=$(cd "$scratch" && cmake -E tar tf "$zip")
    for file in $layout; do
      printf '%s\n' "$listing" | grep -q "^ZorvNetDetect-[^/]*-win64/$file$" || fail "the zip lacks $file"
    done
    echo "zipped: $(basename "$zip")"
  fi
else
  cat "$scratch/cpack.log"; fail "cpack"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "the SDK installs, zips and serves both compilers"
