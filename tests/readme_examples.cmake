# Runs every command example of the README as written, from a folder laid out like
# the repository (build/kerbside, tests/, content/), and fails on the first that
# does not exit 0:  -DREADME=… -DKERBSIDE=… -DSOURCE=… -DOUT=…
# The two scripts are left out: scripts/test is what runs this, and scripts/play
# opens a window for a player (it refuses without a display, tested on its own).
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/build ${OUT}/data)
file(CREATE_LINK ${KERBSIDE} ${OUT}/build/kerbside SYMBOLIC)
file(CREATE_LINK ${SOURCE}/tests ${OUT}/tests SYMBOLIC)
file(CREATE_LINK ${SOURCE}/content ${OUT}/content SYMBOLIC)
file(STRINGS ${README} lines)
set(count 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^    ([A-Z_]+=[^ ]+ )*build/kerbside( |$)")
    continue()
  endif()
  string(STRIP "${line}" cmd)
  math(EXPR count "${count} + 1")
  execute_process(COMMAND sh -c "${cmd}" WORKING_DIRECTORY ${OUT}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "README example failed (exit ${rc}): ${cmd}\n${out}\n${err}")
  endif()
  message(STATUS "ok: ${cmd}")
endforeach()
if(count LESS 3)
  message(FATAL_ERROR "only ${count} examples found in ${README}: has its layout changed?")
endif()
