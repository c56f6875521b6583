# The base tests read their own file version back: stamp the test program like the libraries.
zolt_stamp_version(${target})
zolt_file_version(zolt_base_file_version)
target_compile_definitions(${target} PRIVATE ZOLT_EXPECTED_FILE_VERSION="${zolt_base_file_version}")

# The stack-dump tests look up their own functions by name, file and line: debug information in
# the program, and its functions in the dynamic symbol table.
target_compile_options(${target} PRIVATE -g)
set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)

# The fuzz harnesses drive the common library alone.
set(area_fuzz_libs ZOLT_Common_internal)
