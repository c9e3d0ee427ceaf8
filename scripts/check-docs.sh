#!/usr/bin/env bash
# Fails where docs/ARCHITECTURE.md or a source comment says something a script can see is untrue:
#   every file the map names exists (bare names anywhere under src/ or tools/);
#   every header or source a comment names as folder/file exists;
#   the CMake targets are cut as the map says: dt_core holds no form and no HTTP, and the tools (but
#   screenpoints, which asks the shell for the viewer's pixels) and the score server run on it without the
#   shell.
set -uo pipefail
cd "$(dirname "$0")/.."

status=0
report() {  # lines rule
  if [ -n "$1" ]; then
    echo "Docs: $2" >&2
    echo "$1" | sed 's/^/  /' >&2
    status=1
  fi
}

exists() {  # a path as the map or a comment writes it
  local p=$1
  for c in "$p" "src/$p" "src/platform/$p" "tools/$p"; do [ -e "$c" ] && return 0; done
  [[ $p != */* ]] && [ -n "$(find src tools -name "$p" -print -quit)" ] && return 0
  return 1
}

missing=""
while read -r p; do
  [[ $p == *NN* ]] && continue  # a pattern, not a file
  exists "$p" || missing+="$p"$'\n'
done < <(grep -oE '`[^` ]+\.(h|cpp|sh|md)`' docs/ARCHITECTURE.md | tr -d '`' | sort -u)
report "${missing%$'\n'}" "docs/ARCHITECTURE.md names files that do not exist"

missing=""
while IFS=: read -r file path; do
  exists "$path" || missing+="$file: $path"$'\n'
done < <(grep -rnoE '//.*\b[a-z_]+/[a-z_]+\.(h|cpp)\b' src server tools |
  sed -E 's/^([^:]+):[0-9]+:.*\b([a-z_]+\/[a-z_]+\.(h|cpp))\b.*$/\1:\2/' | sort -u)
report "${missing%$'\n'}" "comments name files that do not exist"

core=$(sed -n '/^file(GLOB_RECURSE CORE_SOURCES/,/^target_link_libraries(dt_core/p' CMakeLists.txt)
report "$(echo "$core" | grep -nE 'src/(score|shell)/|CURL|nlohmann')" \
  "dt_core holds no score dialog or form and no HTTP (they are dt_score_client's)"
report "$(echo "$core" | grep -q 'REMOVE_ITEM CORE_SOURCES .*http_request.cpp' || echo 'http_request.cpp')" \
  "dt_core leaves out platform/os/http_request.cpp"
report "$(grep -nE '^target_link_libraries\((rundesign|levelc|assetgen) ' tools/CMakeLists.txt |
  grep -E 'dt_(shell|score_client|gfx|audio)\b')" "the tools but screenpoints run on dt_core without the shell"
report "$(grep -nE '^target_link_libraries\(dt_scores ' server/CMakeLists.txt | grep -E 'dt_(shell|score_client|gfx|audio)\b')" \
  "the score server runs on dt_core, never the shell or the player's side of the scores"

[ $status = 0 ] && echo "Docs: every checked claim holds"
exit $status
