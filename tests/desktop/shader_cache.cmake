# Program binaries kept between starts: the first start stores them, a second start
# draws from them, and binaries the driver refuses (damaged, or from another
# driver) are rebuilt from source and stored again, with the same picture.
#   -DKERBSIDE=… -DCHECKER=… -DOUT=dir
set(cache ${OUT}/shader_cache)
file(REMOVE_RECURSE ${cache})
set(ENV{XDG_CACHE_HOME} ${cache})
set(menu_checks pixel 640 200 \#16324f 2 pixel 640 300 \#2e9e5b 2)

function(run_menu label)
  execute_process(COMMAND ${KERBSIDE} --scene MM --frames 10 --screenshot ${cache}/${label}.png
                          --data-dir ${cache}/data
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${label}: kerbside exited ${rc}\n${err}")
  endif()
  execute_process(COMMAND ${CHECKER} ${cache}/${label}.png ${menu_checks}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${label}: ${err}")
  endif()
endfunction()

run_menu(first)
file(GLOB stored ${cache}/kerbside/*.bin)
list(LENGTH stored count)
if(count LESS 4)
  message(FATAL_ERROR "the first start stored ${count} program binaries, expected one per program")
endif()

run_menu(second)

# Damaged files: one cut off in its header, the others with a header that does not
# match what follows (the driver's own refusal of a whole file is a unit test).
list(GET stored 0 cut)
foreach(file ${stored})
  file(WRITE ${file} "KSPB-not-a-program")
endforeach()
file(WRITE ${cut} "KSP")
run_menu(damaged)
foreach(file ${stored})
  file(SIZE ${file} size)
  if(size LESS 64)
    message(FATAL_ERROR "${file} was not rebuilt after it was found damaged (${size} bytes)")
  endif()
endforeach()
