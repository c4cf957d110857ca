# Runs the game in a window for a few frames, then checks its screenshot:
#   -DKERBSIDE=… -DCHECKER=… -DOUT=dir -DNAME=… -DARGS="--scene MM …" -DCHECKS="size 1280 720 …"
#   [-DSCRIPT="5 click 800 540|40 key Return"] [-DOUTPUT="regex…"]
#   [-DXVFB=/usr/bin/xvfb-run -DXVFB_SCREEN=2560x1440]
# OUTPUT: "|"-separated regular expressions that the game's output (both streams)
# must each match.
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
# XVFB: the game under its own X server of that screen size (a window of the X11
# driver, with no window manager), rather than drawn off screen.
set(wrap)
if(DEFINED XVFB)
  set(wrap ${XVFB} -a -s "-screen 0 ${XVFB_SCREEN}x24")
endif()
execute_process(COMMAND ${wrap} ${KERBSIDE} ${ARGS} ${extra} --screenshot ${shot} --data-dir ${OUT}/${NAME}/data
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "kerbside exited ${rc}\n${out}\n${err}")
endif()
set(game_output "${out}${err}")
if(NOT EXISTS ${shot})
  message(FATAL_ERROR "no screenshot was written\n${err}")
endif()
execute_process(COMMAND ${CHECKER} ${shot} ${CHECKS} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${err}")
endif()
if(DEFINED OUTPUT)
  string(REPLACE "|" ";" patterns "${OUTPUT}")
  foreach(p ${patterns})
    if(NOT "${game_output}" MATCHES "${p}")
      message(FATAL_ERROR "the output does not match \"${p}\":\n${game_output}")
    endif()
  endforeach()
endif()
