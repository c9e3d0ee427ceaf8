# The game folder build/game: executable, data/, lang/, levels/, scshots/, score.ini.
set(GAME_DATA_STAMP ${CMAKE_BINARY_DIR}/assetgen.stamp)
file(GLOB_RECURSE ASSET_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)

# Pictures and fonts are generated, never committed.
add_custom_command(OUTPUT ${GAME_DATA_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DIR}/data
  COMMAND assetgen ${GAME_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E touch ${GAME_DATA_STAMP}
  DEPENDS assetgen
  COMMENT "Generating pictures and fonts")

# Language files: UTF-8 sources, Windows-1250 in the game folder.
set(LANG_OUTPUTS)
foreach(lang czech english)
  set(out ${GAME_DIR}/lang/${lang}.lng)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DIR}/lang
    COMMAND iconv -f UTF-8 -t WINDOWS-1250 ${CMAKE_SOURCE_DIR}/assets/lang/${lang}.txt -o ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/lang/${lang}.txt
    COMMENT "Converting ${lang} texts to Windows-1250")
  list(APPEND LANG_OUTPUTS ${out})
endforeach()

# Level files hold the player's results: write one only where none exists, so rebuilding keeps progress. The
# levels as shipped go to shipped/levels every time; the game compares the player's copies with them.
add_custom_target(game_levels ALL
  COMMAND ${CMAKE_COMMAND} -DLEVELC=$<TARGET_FILE:levelc> -DSRC=${CMAKE_SOURCE_DIR}/assets/levels
          -DDST=${GAME_DIR}/levels -DSHIPPED=${GAME_DIR}/shipped/levels
          -P ${CMAKE_SOURCE_DIR}/cmake/InstallLevels.cmake
  DEPENDS levelc
  COMMENT "Installing the shipped levels and level files that do not exist yet")

add_custom_target(game_folder ALL
  DEPENDS ${GAME_DATA_STAMP} ${LANG_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DIR}/scshots
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/assets/score.ini -DDST=${GAME_DIR}/score.ini
          -P ${CMAKE_SOURCE_DIR}/cmake/CopyIfMissing.cmake)
add_dependencies(drumtopple game_folder game_levels)
