# Compiles assets/levels/levelNN.txt into SHIPPED/levelNN.lvl, the levels as this build ships them, and into
# DST/levelNN.lvl where that file does not exist yet. DST's files hold the player's results: the game brings
# them up to the shipped designs itself at start-up, keeping the results (src/level/level_upgrade.h).
file(MAKE_DIRECTORY ${DST} ${SHIPPED})
file(GLOB sources ${SRC}/level[0-9][0-9].txt)
foreach(src ${sources})
  get_filename_component(name ${src} NAME_WE)
  execute_process(COMMAND ${LEVELC} compile ${src} ${SHIPPED}/${name}.lvl.part RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "levelc failed on ${src}")
  endif()
  # Unchanged designs keep their file untouched.
  file(COPY_FILE ${SHIPPED}/${name}.lvl.part ${SHIPPED}/${name}.lvl ONLY_IF_DIFFERENT)
  file(REMOVE ${SHIPPED}/${name}.lvl.part)
  if(NOT EXISTS ${DST}/${name}.lvl)
    file(COPY_FILE ${SHIPPED}/${name}.lvl ${DST}/${name}.lvl)
  endif()
endforeach()
