#!/usr/bin/env bash
# Opens an address in headless Chromium and writes the page's DOM after its scripts ran to a file (first to
# a temporary name, so a reader never sees half of it).
#   chromium_dom.sh ADDRESS OUTPUT
set -euo pipefail
address=$1
out=$2
profile=$(mktemp -d /tmp/dt_chromium.XXXXXX)
trap 'rm -rf "$profile"' EXIT
# The sandbox needs user namespaces that containers and root lack; the pages come from our own test server.
timeout 180 chromium --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --no-first-run \
  --user-data-dir="$profile" --dump-dom "$address" >"$out.tmp" 2>"$profile/stderr" ||
  { echo "chromium failed:" >&2; tail -20 "$profile/stderr" >&2; exit 1; }
mv "$out.tmp" "$out"
