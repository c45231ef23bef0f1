# Runs CMD with ARGS ("|"-separated) and checks its exit code against RC and,
# if given, its standard output and standard error against OUT and ERR.
# FIFO names a FIFO to make first (and remove after); a run that waits on it
# fails at the 30 s limit.
string(REPLACE "|" ";" args "${ARGS}")
# A make run from inside make test must not look for its parent's job server.
unset(ENV{MAKEFLAGS})
unset(ENV{MFLAGS})
unset(ENV{MAKELEVEL})
if(DEFINED FIFO)
  file(REMOVE ${FIFO})
  execute_process(COMMAND mkfifo ${FIFO} RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "cannot make the FIFO ${FIFO}")
  endif()
endif()
# A recovery folder of its own, never the user's.
string(RANDOM LENGTH 12 stamp)
set(ENV{XDG_STATE_HOME} /tmp/glyphed-front-state-${stamp})
execute_process(COMMAND ${CMD} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
file(REMOVE_RECURSE $ENV{XDG_STATE_HOME})
if(DEFINED FIFO)
  file(REMOVE ${FIFO})
endif()
if(NOT rc STREQUAL RC)
  message(FATAL_ERROR "exit code ${rc}, expected ${RC}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED OUT AND NOT out MATCHES "${OUT}")
  message(FATAL_ERROR "stdout does not match '${OUT}':\n${out}")
endif()
if(DEFINED ERR AND NOT err MATCHES "${ERR}")
  message(FATAL_ERROR "stderr does not match '${ERR}':\n${err}")
endif()
