#!/usr/bin/env bash
# Builds the document engine module (wasm32, freestanding) into engine/out/kelvoran_bg.wasm.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/out"
mkdir -p "$out"

flags=(
  --target=wasm32 -nostdlib -ffreestanding -fno-exceptions -fno-rtti -fno-builtin
  -std=c++2b -O2 -Wall -Wextra -Werror
  -Wl,--no-entry -Wl,--export-dynamic -Wl,--strip-all -Wl,-z,stack-size=65536
)
clang++ "${flags[@]}" -o "$out/kelvoran_bg.wasm.tmp" \
  "$here/src/module.cpp" "$here/src/format_detect.cpp"
mv "$out/kelvoran_bg.wasm.tmp" "$out/kelvoran_bg.wasm"
