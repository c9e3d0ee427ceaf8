# `cmake --install` layout and the Debian package. Relocatable: the executable in games/ finds its files in
# ../share/games/drumtopple (see src/shell/working_folder.h), so the unpacked package runs from any root.
# What is shipped is built apart from the game folder: build/game's levels hold the developer's own results.
set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(DRUMTOPPLE_HOMEPAGE "https://drumtopple.example.org/")
set(METAINFO_ID org.example.drumtopple)

file(GLOB LEVEL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/levels/level[0-9][0-9].txt)
set(DIST_OUTPUTS)
foreach(src ${LEVEL_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  set(out ${DIST_DIR}/levels/${name}.lvl)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DIST_DIR}/levels
    COMMAND levelc compile ${src} ${out}
    DEPENDS ${src} levelc
    COMMENT "Compiling ${name} as shipped")
  list(APPEND DIST_OUTPUTS ${out})
endforeach()

set(ICON_SIZES 48 128 256)
set(ICON_OUTPUTS)
foreach(size ${ICON_SIZES})
  list(APPEND ICON_OUTPUTS ${DIST_DIR}/icons/drumtopple-${size}.png)
endforeach()
add_custom_command(OUTPUT ${ICON_OUTPUTS}
  COMMAND assetgen --icons ${DIST_DIR}/icons
  DEPENDS assetgen
  COMMENT "Drawing the desktop icons")

configure_file(${PACKAGING_DIR}/${METAINFO_ID}.metainfo.xml.in ${DIST_DIR}/${METAINFO_ID}.metainfo.xml @ONLY)
configure_file(${PACKAGING_DIR}/drumtopple.6 ${DIST_DIR}/drumtopple.6 @ONLY)
configure_file(${PACKAGING_DIR}/drumtopple-scores.8 ${DIST_DIR}/drumtopple-scores.8 @ONLY)
# Debian wants manuals and changelogs compressed with gzip -9n (no name or time stamp: reproducible).
foreach(pair "${DIST_DIR}/drumtopple.6|drumtopple.6.gz" "${DIST_DIR}/drumtopple-scores.8|drumtopple-scores.8.gz"
             "${PACKAGING_DIR}/changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 src)
  list(GET pair 1 name)
  add_custom_command(OUTPUT ${DIST_DIR}/${name}
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${src} ${DIST_DIR}/${name}
    DEPENDS ${src}
    VERBATIM)
  list(APPEND DIST_OUTPUTS ${DIST_DIR}/${name})
endforeach()
add_custom_target(dist_files ALL DEPENDS ${DIST_OUTPUTS} ${ICON_OUTPUTS})

set(FILES_DEST share/games/drumtopple)
set(READ_ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS drumtopple RUNTIME DESTINATION games)
install(DIRECTORY ${GAME_DIR}/data ${GAME_DIR}/lang ${DIST_DIR}/levels DESTINATION ${FILES_DEST} ${READ_ONLY})
install(FILES ${CMAKE_SOURCE_DIR}/assets/score.ini DESTINATION ${FILES_DEST})
install(FILES ${PACKAGING_DIR}/drumtopple.desktop DESTINATION share/applications)
foreach(size ${ICON_SIZES})
  install(FILES ${DIST_DIR}/icons/drumtopple-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME drumtopple.png)
endforeach()
install(FILES ${DIST_DIR}/${METAINFO_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${DIST_DIR}/drumtopple.6.gz DESTINATION share/man/man6)
# The high-score table server, for whoever hosts the table: a system service, off until enabled.
install(TARGETS drumtopple-scores RUNTIME DESTINATION sbin)
install(FILES ${DIST_DIR}/drumtopple-scores.8.gz DESTINATION share/man/man8)
install(FILES ${PACKAGING_DIR}/drumtopple-scores.service DESTINATION lib/systemd/system)
install(FILES ${PACKAGING_DIR}/copyright ${DIST_DIR}/changelog.gz DESTINATION share/doc/drumtopple)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME drumtopple)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/pkg)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "physics construction game with bridges and barrels")
set(CPACK_PACKAGE_DESCRIPTION "Build bridges and ramps of wood, iron and steel beams so that every barrel
rolls into the goal square without being knocked too hard. Overloaded joints
break, and the structure is simulated by a rigid-body physics engine. Eleven
levels in English and Czech; the time spent building is the score.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Drumtopple team <team@drumtopple.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${DRUMTOPPLE_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside what the linker names: the launcher's font, and OpenGL, which SDL and libepoxy open at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1")
# The browser for the high-score table and the desktop folder for its shortcut.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, xdg-user-dirs")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
