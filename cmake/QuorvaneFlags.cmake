# Compiler settings shared by every target.
#
# The audio path must produce the same 32-bit samples on every build: each value is computed in
# double precision and rounded once when stored. Contraction into fused multiply-adds would skip
# a rounding, and x87 arithmetic would round twice, so both are ruled out here.
add_library(quorvane_flags INTERFACE)
target_compile_options(quorvane_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wno-sign-conversion
  -ffp-contract=off -fno-fast-math)
if(QUORVANE_WARNINGS_AS_ERRORS)
  target_compile_options(quorvane_flags INTERFACE -Werror)
endif()
# (WebAssembly has no x87: its doubles are IEEE binary64, as SSE2 gives them.)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" AND NOT EMSCRIPTEN)
  target_compile_options(quorvane_flags INTERFACE -msse2 -mfpmath=sse)
endif()
if(WIN32)
  # The module must load on a bare Windows: the C++ runtime, libgcc and winpthread go inside it.
  target_link_options(quorvane_flags INTERFACE -static -static-libgcc -static-libstdc++)
  # The linker would stamp each binary with the time of the link: two builds of one commit
  # must give the same bytes.
  target_link_options(quorvane_flags INTERFACE -Wl,--no-insert-timestamp)
endif()

# quorvane_link_linux_module(TARGET EXPORTS): how every Linux plug-in module links. Our own symbols
# resolve inside the module, so a host's symbols of the same name never win; nothing is left
# undefined; the C++ runtime goes inside, as in the DLLs, so the module loads into hosts built
# against an older one; and the version script EXPORTS keeps its symbols, and all of ours but the
# entry points it names, local.
function(quorvane_link_linux_module target exports)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined -static-libstdc++ -static-libgcc
                      -Wl,--version-script=${exports})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports})
endfunction()
