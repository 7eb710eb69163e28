# Writes the linker option that gives a module the preferred address of another:
#   cmake -DOBJDUMP=objdump -DMODULE=the module -DOUTPUT=options file -P image_base_option.cmake
# A module's address is derived from the path it is linked to, so a second build linked elsewhere
# would otherwise load elsewhere.
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT headers MATCHES "ImageBase[ \t]+([0-9a-fA-F]+)")
  message(FATAL_ERROR "no ImageBase in the headers of ${MODULE}")
endif()
file(WRITE ${OUTPUT} "-Wl,--image-base=0x${CMAKE_MATCH_1}\n")
