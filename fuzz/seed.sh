#!/usr/bin/env bash
# fuzz/seed.sh BUILD_DIR: cuts the sample captures into seed inputs in
# BUILD_DIR/fuzz-seeds/TARGET/ with the fuzz-seeds program built there. It
# reads the tree's own captures and, when the shared folder beside the
# repository is there, its captures too; nothing of them is copied into the
# tree. The hand-written seeds stay in fuzz/corpus/TARGET/.
set -euo pipefail

build=${1:?usage: fuzz/seed.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
captures=("$root"/tests/data/*.pcap "$root"/tests/data/*.pcapng "$root"/tests/data/captures/*.pcap
          "$root"/tests/data/captures/*.pcapng "$root"/../shared/captures/*.pcap "$root"/../shared/captures/*.pcapng)
"$build/fuzz/fuzz-seeds" "$build/fuzz-seeds" "${captures[@]}"
for folder in "$build"/fuzz-seeds/*/; do
    echo "seeds: $(basename "$folder"): $(ls "$folder" | wc -l)"
done
