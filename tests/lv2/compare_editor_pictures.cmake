# quorvane-host plays the demo phrase through the VST 2 module and through the LV2 bundle, each
# time opening the plug-in's editor afterwards and writing its picture: the two must be the same
# file, pixel for pixel, since the LV2 editor draws from the port values the host sends it.
#   cmake -DHOST=<quorvane-host> -DVST2=<Quorvane.so> -DLV2=<Quorvane.lv2> -DMIDI=<file.mid>
#         -DOUT=<folder> -P compare_editor_pictures.cmake
file(MAKE_DIRECTORY ${OUT})
foreach(format vst2 lv2)
  if(format STREQUAL "vst2")
    set(plugin ${VST2})
  else()
    set(plugin ${LV2})
  endif()
  execute_process(COMMAND ${HOST} ${plugin} ${MIDI} ${OUT}/${format}.wav --quiet --editor-png ${OUT}/${format}.png
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "quorvane-host failed on ${plugin}: ${output}")
  endif()
endforeach()
file(SHA256 ${OUT}/vst2.png vst2)
file(SHA256 ${OUT}/lv2.png lv2)
if(NOT vst2 STREQUAL lv2)
  message(FATAL_ERROR "the LV2 editor's picture (${OUT}/lv2.png) differs from the VST 2 editor's (${OUT}/vst2.png)")
endif()
