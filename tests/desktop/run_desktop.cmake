# Runs the game in a window for a few frames, then checks its screenshot:
#   -DKERBSIDE=… -DCHECKER=… -DOUT=dir -DNAME=… -DARGS="--scene MM …" -DCHECKS="size 1280 720 …"
#   [-DSCRIPT="5 click 800 540|40 key Return"]
# SCRIPT is written to a file and passed with --script ("|" separates its lines).
separate_arguments(ARGS UNIX_COMMAND "${ARGS}")
separate_arguments(CHECKS UNIX_COMMAND "${CHECKS}")
file(REMOVE_RECURSE ${OUT}/${NAME})
file(MAKE_DIRECTORY ${OUT}/${NAME})
set(shot ${OUT}/${NAME}/shot.png)
set(extra)
if(DEFINED SCRIPT)
  string(REPLACE "|" "\n" text "${SCRIPT}")
  file(WRITE ${OUT}/${NAME}/script.txt "${text}\n")
  set(extra --script ${OUT}/${NAME}/script.txt)
endif()
execute_process(COMMAND ${KERBSIDE} ${ARGS} ${extra} --screenshot ${shot} --data-dir ${OUT}/${NAME}/data
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "kerbside exited ${rc}\n${out}\n${err}")
endif()
if(NOT EXISTS ${shot})
  message(FATAL_ERROR "no screenshot was written\n${err}")
endif()
execute_process(COMMAND ${CHECKER} ${shot} ${CHECKS} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${err}")
endif()
