# One bounded fuzzing pass: -DFUZZER=binary -DCORPUS=committed corpus -DWORK=scratch directory
# -DSECONDS=length. New inputs go into a fresh corpus under WORK, a crashing input into WORK
# itself; the committed corpus is only read.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix=${WORK}/ ${WORK}/corpus ${CORPUS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(GLOB found ${WORK}/crash-* ${WORK}/leak-* ${WORK}/timeout-* ${WORK}/oom-*)
  message(FATAL_ERROR "the fuzzer failed (${result}); its input: ${found}")
endif()
