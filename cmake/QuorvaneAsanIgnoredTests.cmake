# Tests that the AddressSanitizer build does not run, each for a reason outside our code. The
# sanitized build copies this file to its build folder as CTestCustom.cmake, which ctest reads.
set(CTEST_CUSTOM_TESTS_IGNORE
  # Checks that the module needs no library a plain Linux lacks: the sanitized module needs the
  # sanitizers' runtimes, by design. The plain build runs it on the module that ships.
  module_file
  clap_module_file
  vst3_module_file
  # The plug-in broken on purpose stores through a null pointer to crash; the undefined-behaviour
  # check catches the store first and exits with status 1 instead of the signal the test expects.
  validate_crash_on_one_opcode
  # Nekobi-vst.so (dpf-plugins-vst) leaks what its X11 editor allocates (strdup, calloc inside the
  # plug-in, unloaded before the leak check, so the report names no module).
  EditorPicture.AnyLinuxPluginsX11EditorIsPictured
)
