# quorvane-host renders the demo phrase through the VST 3 bundle into the same file, byte for byte,
# as through the VST 2 module of the same build.
# -DHOST=... -DBUNDLE=... -DMODULE=... -DMIDI=... -DOUTPUT_DIR=...
cmake_minimum_required(VERSION 3.25)
foreach(plugin BUNDLE MODULE)
  execute_process(COMMAND ${HOST} ${${plugin}} ${MIDI} ${OUTPUT_DIR}/render-${plugin}.wav --quiet
                  RESULT_VARIABLE code ERROR_VARIABLE errors)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "rendering through ${${plugin}} failed: ${errors}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT_DIR}/render-BUNDLE.wav ${OUTPUT_DIR}/render-MODULE.wav
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the VST 3 render differs from the VST 2 render")
endif()
