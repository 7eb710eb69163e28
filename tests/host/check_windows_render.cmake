# quorvane-host.exe renders the demo phrase through the VST 2 DLL, the CLAP file and the VST 3
# bundle of its build into the same WAV file, byte for byte, as the Linux build renders through
# its own module (REFERENCE, when the Linux render is at hand); an extension it cannot write, or
# --editor-png, is refused in one line with nothing written.
# -DRUN=wine-run.sh -DHOST=quorvane-host.exe -DPLUGINS=a|b|c -DMIDI=...  (paths relative to the build's
# top folder, where the test runs, so that Wine needs none translated); the Linux render's path in
# the environment's QUORVANE_REFERENCE_DEMO_RENDER.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" PLUGINS "${PLUGINS}")
set(renders "")
foreach(plugin IN LISTS PLUGINS)
  get_filename_component(name ${plugin} NAME)
  set(output windows-render-${name}.wav)
  file(REMOVE ${output})
  execute_process(COMMAND ${RUN} ${HOST} ${plugin} ${MIDI} ${output} --quiet
                  RESULT_VARIABLE code ERROR_VARIABLE errors)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "rendering through ${plugin} failed (${code}): ${errors}")
  endif()
  list(APPEND renders ${output})
endforeach()

if(DEFINED ENV{QUORVANE_REFERENCE_DEMO_RENDER} AND NOT "$ENV{QUORVANE_REFERENCE_DEMO_RENDER}" STREQUAL "")
  set(expected $ENV{QUORVANE_REFERENCE_DEMO_RENDER})
else()
  message(STATUS "no Linux render given (QUORVANE_REFERENCE_DEMO_RENDER): the renders are compared with each other")
  list(GET renders 0 expected)
endif()
foreach(render IN LISTS renders)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${render} ${expected} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${render} differs from ${expected}")
  endif()
endforeach()

list(GET PLUGINS 0 plugin)
foreach(refusal
    "out.flac|^quorvane-host: cannot write out.flac: the Windows build writes 32-bit float WAV .\\.wav. only, not FLAC\r?\n$"
    "out.wav|--editor-png|editor.png|^quorvane-host: --editor-png works in the Linux build only\r?\n$")
  string(REPLACE "|" ";" arguments "${refusal}")
  list(POP_BACK arguments pattern)
  list(GET arguments 0 output)
  file(REMOVE ${output} editor.png)
  execute_process(COMMAND ${RUN} ${HOST} ${plugin} ${MIDI} ${arguments} --quiet
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE errors)
  if(code EQUAL 0 OR NOT errors MATCHES "${pattern}" OR EXISTS ${output} OR EXISTS editor.png)
    message(FATAL_ERROR "'${arguments}' was not refused in one line with nothing written (${code}): ${errors}")
  endif()
endforeach()
file(GLOB left .quorvane-*)
if(left)
  message(FATAL_ERROR "temporary files were left: ${left}")
endif()
