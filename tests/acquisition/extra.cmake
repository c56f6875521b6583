# The shared library's exports of the data path (kept as .sh so the area's *.cpp glob leaves it out).
add_test(NAME AcquisitionExports.DynamicSymbolTable
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/check_exports.sh $<TARGET_FILE:ZOLT_DataProcess>)
set_tests_properties(AcquisitionExports.DynamicSymbolTable PROPERTIES LABELS ${area})
add_dependencies(${target} ZOLT_DataProcess)

# Fuzz harnesses (fuzz/*_fuzz.cc): each runs its seed corpus (fuzz/corpus/<name>) as a test, with
# the corpus runner of the base area; fuzz/run_libfuzzer.sh builds them for libFuzzer.
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/fuzz/*_fuzz.cc)
foreach(fuzz_source IN LISTS fuzz_sources)
  get_filename_component(fuzz_name ${fuzz_source} NAME_WE)
  add_executable(${fuzz_name} ${fuzz_source} ${CMAKE_CURRENT_SOURCE_DIR}/base/fuzz/corpus_runner.cc)
  target_link_libraries(${fuzz_name} PRIVATE ${libs} Threads::Threads)
  add_test(NAME ${fuzz_name}.corpus
    COMMAND ${fuzz_name} ${CMAKE_CURRENT_SOURCE_DIR}/${area}/fuzz/corpus/${fuzz_name})
  set_tests_properties(${fuzz_name}.corpus PROPERTIES LABELS ${area} TIMEOUT 300)
endforeach()

# A recorder process the tests kill (kept as .cc so the area's *.cpp glob leaves it out).
add_executable(acquisition_gzip_recorder ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/gzip_recorder_main.cc)
target_link_libraries(acquisition_gzip_recorder PRIVATE ${libs} Threads::Threads)
add_dependencies(${target} acquisition_gzip_recorder)
target_compile_definitions(${target} PRIVATE ZOLT_GZIP_RECORDER="$<TARGET_FILE:acquisition_gzip_recorder>")
