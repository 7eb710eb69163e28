# quorvane_add_gtest(NAME SOURCES... [LIBRARIES ...] [LABELS ...])
#
# Natively each test case becomes its own CTest entry. Under Wine every start of a process costs
# time, so a cross-built test executable runs once as a whole.
function(quorvane_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quorvane_flags GTest::gtest_main ${ARG_LIBRARIES})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES LABELS "wine;${ARG_LABELS}")
  else()
    # Discovered tests take their properties as one flat list, which cannot carry a list value:
    # each gets one label, its area when one is given.
    if(ARG_LABELS)
      list(GET ARG_LABELS 0 label)
    else()
      set(label native)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label})
  endif()
endfunction()
