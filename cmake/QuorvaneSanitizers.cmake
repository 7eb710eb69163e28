# Sanitized builds: every target, GoogleTest included, gets the same instrumentation, so a fault
# is caught wherever it happens and nothing uninstrumented stands between two instrumented parts.
#
#   QUORVANE_SANITIZE=address    AddressSanitizer with its leak checker, and UndefinedBehaviorSanitizer
#   QUORVANE_SANITIZE=thread     ThreadSanitizer
#   QUORVANE_SANITIZE=fuzzer     the address and undefined sanitizers with libFuzzer's coverage (clang)
#
# Undefined behaviour ends the test (no recovery), so a report can never pass as a success.
#
# The runtime options are the test presets' (CMakePresets.json). The asan preset's
# intercept_tls_get_addr=0 keeps the leak checker away from the thread-local blocks of modules
# loaded with dlopen: with this glibc, GCC 12's runtime records a bogus range for such a block
# (seen as "DTLS 6 at 0x382-0x1800001484" in its verbose log), and its stop-the-world tracer
# crashes reading it at exit, after the test has passed ("Tracer caught signal 11"). A program
# that loads Quorvane.so does it on some layouts of its address space every time. Leaks are still
# looked for everywhere else.
set(QUORVANE_SANITIZE "" CACHE STRING "Instrument every target: address, thread, fuzzer, or empty")
set_property(CACHE QUORVANE_SANITIZE PROPERTY STRINGS "" address thread fuzzer)

if(QUORVANE_SANITIZE STREQUAL "")
  return()
endif()
if(CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "QUORVANE_SANITIZE is for native builds")
endif()

# A float converted to an integer it does not fit is undefined; GCC checks it only when asked.
set(undefined_checks undefined,float-cast-overflow)

if(QUORVANE_SANITIZE STREQUAL "address")
  set(sanitizers address,${undefined_checks})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/QuorvaneAsanIgnoredTests.cmake ${CMAKE_BINARY_DIR}/CTestCustom.cmake COPYONLY)
elseif(QUORVANE_SANITIZE STREQUAL "thread")
  set(sanitizers thread)
elseif(QUORVANE_SANITIZE STREQUAL "fuzzer")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "libFuzzer needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  # Every target carries the coverage hooks; the fuzzer executables add libFuzzer's driver
  # (quorvane_add_fuzzer in tests/fuzz).
  set(sanitizers fuzzer-no-link,address,${undefined_checks})
  add_compile_options(-fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/tests/fuzz/coverage_ignorelist.txt)
else()
  message(FATAL_ERROR "QUORVANE_SANITIZE must be address, thread or fuzzer, not '${QUORVANE_SANITIZE}'")
endif()

# Line tables (inlined calls included) are all a report's stack needs; full debugging information
# makes the sanitized builds, which the test command compiles from nothing, a quarter slower.
add_compile_options(-fsanitize=${sanitizers} -fno-omit-frame-pointer -g1)
add_link_options(-fsanitize=${sanitizers})
if(NOT QUORVANE_SANITIZE STREQUAL "thread")
  add_compile_options(-fno-sanitize-recover=all)
endif()
# GCC's flow analysis sees through the instrumentation poorly and reports values used before they
# are set in libstdc++'s own <regex>; the plain builds keep the warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-maybe-uninitialized)
endif()
