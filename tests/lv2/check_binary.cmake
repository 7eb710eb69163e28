# Checks an LV2 binary as a bare system would see it: its one defined dynamic symbol is its
# descriptor function, it needs no version of the C++ runtime (linked inside), and it needs only
# the libraries allowed (libc's for the DSP; Xlib and Xext besides for the editor).
#   cmake -DOBJDUMP=<objdump> -DNM=<nm> -DBINARY=<file> -DEXPORT=<symbol> -DALLOWED=<regex> -P check_binary.cmake
execute_process(COMMAND ${NM} -D --defined-only ${BINARY} OUTPUT_VARIABLE defined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list the symbols of ${BINARY}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" names "${defined}")
list(TRANSFORM names STRIP)
if(NOT names STREQUAL "${EXPORT}")
  message(FATAL_ERROR "${BINARY} defines these dynamic symbols: ${names}; only ${EXPORT} may be")
endif()

execute_process(COMMAND ${OBJDUMP} -T ${BINARY} OUTPUT_VARIABLE table)
string(REGEX MATCHALL "(GLIBCXX|CXXABI|GCC)_[0-9.]+[^\n]*" runtime "${table}")
if(runtime)
  message(FATAL_ERROR "${BINARY} needs the C++ runtime of the machine that loads it: ${runtime}")
endif()

execute_process(COMMAND ${OBJDUMP} -p ${BINARY} OUTPUT_VARIABLE dump)
string(REGEX MATCHALL "NEEDED[ \t]+[^\n]+" needed "${dump}")
foreach(line IN LISTS needed)
  string(REGEX REPLACE "NEEDED[ \t]+" "" name "${line}")
  if(NOT name MATCHES "${ALLOWED}")
    message(FATAL_ERROR "${BINARY} needs ${name}, which it must not")
  endif()
endforeach()
message(STATUS "${BINARY}: defines ${EXPORT} only; needs ${needed}")
