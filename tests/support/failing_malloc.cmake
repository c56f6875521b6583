# Wraps malloc in a test program (tests/support/FailingMalloc.h): compiled into that program
# alone, outside its batches.
function(zolt_use_failing_malloc target)
  set(source ${PROJECT_SOURCE_DIR}/tests/support/failing_malloc.cc)
  target_sources(${target} PRIVATE ${source})
  set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
