#!/usr/bin/env bash
# Fails on any include that runs against the layering in docs/ARCHITECTURE.md:
#   the headless platform layer (scene, physics, forms, os) includes only itself;
#   the backends (render, window, audio) include the platform layer, never the game;
#   the game's subsystems never include the backends.
set -uo pipefail
cd "$(dirname "$0")/.."

headless='src/platform/scene src/platform/physics src/platform/forms src/platform/os'
backends='src/platform/render src/platform/window src/platform/audio'
game='src/shell src/level src/editor src/sim src/menu src/score src/sound'

status=0
report() {  # files-grep-output rule
  if [ -n "$1" ]; then
    echo "Layering: $2" >&2
    echo "$1" | sed 's/^/  /' >&2
    status=1
  fi
}

# shellcheck disable=SC2086
report "$(grep -rnE '^\s*#\s*include\s*"' $headless | grep -vE '#\s*include\s*"platform/(scene|physics|forms|os)/')" \
  "the headless platform layer includes only platform/scene, physics, forms and os"
# shellcheck disable=SC2086
report "$(grep -rnE '^\s*#\s*include\s*"' $backends | grep -vE '#\s*include\s*"platform/')" \
  "render/, window/ and audio/ include only the platform layer, never the game"
# shellcheck disable=SC2086
report "$(grep -rnE '^\s*#\s*include\s*"platform/(render|window|audio)/' $game)" \
  "the game's subsystems never include render/, window/ or audio/"
# Libraries that belong to the backends stay out of everything headless.
# shellcheck disable=SC2086
report "$(grep -rnE '^\s*#\s*include\s*<(SDL|epoxy/|GL/|imgui|backends/|ft2build)' $headless $game)" \
  "SDL, OpenGL, ImGui and FreeType are for render/, window/ and audio/ only"

[ $status = 0 ] && echo "Layering: every include follows the rule"
exit $status
