# The base tests read their own file version back: stamp the test program like the libraries.
zolt_stamp_version(${target})
zolt_file_version(zolt_base_file_version)
target_compile_definitions(${target} PRIVATE ZOLT_EXPECTED_FILE_VERSION="${zolt_base_file_version}")

# Fuzz harnesses (fuzz/*_fuzz.cc): each runs its seed corpus (fuzz/corpus/<name>) as a test.
# fuzz/run_libfuzzer.sh builds the same harnesses for libFuzzer where clang exists.
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/fuzz/*_fuzz.cc)
foreach(fuzz_source IN LISTS fuzz_sources)
  get_filename_component(fuzz_name ${fuzz_source} NAME_WE)
  add_executable(${fuzz_name} ${fuzz_source} ${CMAKE_CURRENT_SOURCE_DIR}/${area}/fuzz/corpus_runner.cc)
  target_link_libraries(${fuzz_name} PRIVATE ${libs} Threads::Threads)
  add_test(NAME ${fuzz_name}.corpus
    COMMAND ${fuzz_name} ${CMAKE_CURRENT_SOURCE_DIR}/${area}/fuzz/corpus/${fuzz_name})
  set_tests_properties(${fuzz_name}.corpus PROPERTIES LABELS ${area} TIMEOUT 300)
endforeach()

# The stack-dump tests look up their own functions by name, file and line: debug information in
# the program, and its functions in the dynamic symbol table.
target_compile_options(${target} PRIVATE -g)
set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
