#!/usr/bin/env bash
# Fails on any include or name that runs against the layering in docs/ARCHITECTURE.md:
#   the headless platform layer (scene, physics, forms, os) includes only itself;
#   the backends (render, window, audio) include the platform layer, never the game;
#   the game's folders include only the platform layer and the folders below them
#   (text < level < editor < sim < core; menu, score and sound beside them), never shell/ and never the backends;
#   the numbered widgets (GLLabel7, GLForm2, GLCamera4, GLButton1, ...) are named only in shell/ and main.cpp;
#   the score check and the score server include only what they are allowed.
# Quoted and angle-bracket includes of project folders count alike (src is a public include folder).
set -uo pipefail
cd "$(dirname "$0")/.."

project='(platform|text|level|editor|sim|core|menu|score|score_check|sound|shell|server)/'
include="^\s*#\s*include\s*[<\"]${project}"

status=0
report() {  # files-grep-output rule
  if [ -n "$1" ]; then
    echo "Layering: $2" >&2
    echo "$1" | sed 's/^/  /' >&2
    status=1
  fi
}

# Project includes in the files under $1 that do not name one of the folders in $2 (a regular expression).
outside() {
  # shellcheck disable=SC2086
  grep -rnE "$include" $1 2>/dev/null | grep -vE "#\s*include\s*[<\"]($2)/"
}

report "$(outside 'src/platform/scene src/platform/physics src/platform/forms src/platform/os' \
  'platform/(scene|physics|forms|os)')" \
  "the headless platform layer includes only platform/scene, physics, forms and os"
report "$(outside 'src/platform/render src/platform/window src/platform/audio' 'platform')" \
  "render/, window/ and audio/ include only the platform layer, never the game"

headless='platform/(scene|physics|forms|os)'
report "$(outside src/text "$headless|text")" "text/ includes only the headless platform layer"
report "$(outside src/level "$headless|text|level")" "level/ includes only text/ and the platform below it"
report "$(outside src/editor "$headless|text|level|editor")" "editor/ includes only level/, text/ and the platform"
report "$(outside src/sim "$headless|text|level|editor|sim")" "sim/ includes only editor/, level/, text/ and the platform"
report "$(outside src/core "$headless|text|level|editor|sim|core")" \
  "core/ includes only sim/, editor/, level/, text/ and the platform"
report "$(outside src/menu "$headless|text|level|menu")" "menu/ includes only level/, text/ and the platform"
report "$(outside src/score "$headless|text|score|score_check")" "score/ includes only text/, score_check/ and the platform"
report "$(outside src/sound "$headless|text|level|editor|sound")" "sound/ includes only editor/, level/, text/ and the platform"
report "$(outside src/score_check "score_check|$headless")" "score_check/ includes only itself and the platform"
report "$(outside server "server|score_check|$headless|text|level|editor|sim|core")" \
  "the score server includes only the core below it and the score check, never the shell"
report "$(outside src/shell "$headless|text|level|editor|sim|core|menu|score|score_check|sound|shell")" \
  "shell/ includes the game and the headless platform, never the backends"

game='src/text src/level src/editor src/sim src/core src/menu src/score src/score_check src/sound'
# Libraries that belong to the backends stay out of everything headless.
# shellcheck disable=SC2086
report "$(grep -rnE '^\s*#\s*include\s*<(SDL|epoxy/|GL/|imgui|backends/|ft2build)' src/platform/scene \
  src/platform/physics src/platform/forms src/platform/os src/shell $game)" \
  "SDL, OpenGL, ImGui and FreeType are for render/, window/ and audio/ only"
# The numbered widgets of the main form belong to the shell that composes them.
# shellcheck disable=SC2086
report "$(grep -rnE 'GL(Label|Form|Camera|Button)[0-9]' $game src/platform server)" \
  "the numbered labels, forms, cameras and buttons are named only in shell/ and main.cpp"

[ $status = 0 ] && echo "Layering: every include follows the rule"
exit $status
