# Helpers that keep adding a library, a test area or a benchmark to a line or two.
#
# zolt_add_library(<name> DIRS <folders> ...) builds every .c/.cpp below the folders once, as an
# object library, then links those objects twice: into the shared library <name> (exports only)
# and into the static <name>_internal that the tests link (every symbol reachable).

include(${CMAKE_CURRENT_LIST_DIR}/ZoltVersion.cmake)

set(ZOLT_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include)
include_directories(${PROJECT_SOURCE_DIR} ${ZOLT_GENERATED_INCLUDE_DIR})
set_property(GLOBAL PROPERTY ZOLT_INTERNAL_LIBS "")
set_property(GLOBAL PROPERTY ZOLT_EXPORTED_LIBS "")

function(zolt_add_library name)
  cmake_parse_arguments(ARG "" "EXPORT_NAME;PKG_NAME;DESCRIPTION;PKG_REQUIRES"
    "DIRS;PRIVATE_DIRS;PUBLIC_HEADERS;INTERFACE_HEADERS;PUBLIC_LIBS;PRIVATE_LIBS;INTERNAL_LIBS" ${ARGN})
  set(sources "")
  set(headers "")
  foreach(dir IN LISTS ARG_DIRS ARG_PRIVATE_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  # Installed (and included by the umbrella header <name>.h) are the headers of the exported
  # interface: INTERFACE_HEADERS (patterns below the library's folder) when given, else every
  # header of DIRS not named *_internal.h; PUBLIC_HEADERS always.
  if(ARG_INTERFACE_HEADERS)
    foreach(pattern IN LISTS ARG_INTERFACE_HEADERS)
      file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
      if(NOT found)
        message(FATAL_ERROR "${name}: no interface header matches ${pattern}")
      endif()
      list(APPEND headers ${found})
    endforeach()
    list(FILTER headers EXCLUDE REGEX "_internal\\.h$")
  else()
    foreach(dir IN LISTS ARG_DIRS)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
      list(FILTER found EXCLUDE REGEX "_internal\\.h$")
      list(APPEND headers ${found})
    endforeach()
  endif()
  foreach(h IN LISTS ARG_PUBLIC_HEADERS)
    list(APPEND headers ${CMAKE_CURRENT_SOURCE_DIR}/${h})
  endforeach()
  list(REMOVE_DUPLICATES headers)
  list(SORT headers)

  add_library(${name}_objects OBJECT ${sources})
  target_link_libraries(${name}_objects PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})

  add_library(${name}_internal STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name}_internal PUBLIC ${ARG_INTERNAL_LIBS} ${ARG_PRIVATE_LIBS})

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME ${ARG_EXPORT_NAME}
    # Installed, the data-processing library finds the common library beside it.
    INSTALL_RPATH "$ORIGIN")
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  zolt_stamp_version(${name})
  target_include_directories(${name} INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${ZOLT_GENERATED_INCLUDE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/zolt>)
  add_library(ZOLT::${ARG_EXPORT_NAME} ALIAS ${name})

  # Umbrella header: every installed header of the library, in name order.
  file(RELATIVE_PATH rel_dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(umbrella "// Generated at configure time: every installed header of ${name}.\n#pragma once\n")
  foreach(h IN LISTS headers)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${h})
    string(APPEND umbrella "#include \"${rel}\"\n")
    get_filename_component(hdir ${rel} DIRECTORY)
    install(FILES ${h} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zolt/${hdir} COMPONENT dev)
  endforeach()
  file(CONFIGURE OUTPUT ${ZOLT_GENERATED_INCLUDE_DIR}/${name}.h CONTENT "${umbrella}")
  install(FILES ${ZOLT_GENERATED_INCLUDE_DIR}/${name}.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zolt)

  install(TARGETS ${name} EXPORT ZOLTTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zolt)

  set(PC_NAME ${ARG_PKG_NAME})
  set(PC_LIB ${name})
  set(PC_DESCRIPTION ${ARG_DESCRIPTION})
  set(PC_REQUIRES ${ARG_PKG_REQUIRES})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/zolt.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${ARG_PKG_NAME}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${ARG_PKG_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

  set_property(GLOBAL APPEND PROPERTY ZOLT_INTERNAL_LIBS ${name}_internal)
  set_property(GLOBAL APPEND PROPERTY ZOLT_EXPORTED_LIBS ${name})
endfunction()

function(zolt_install_package)
  include(CMakePackageConfigHelpers)
  install(EXPORT ZOLTTargets NAMESPACE ZOLT:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZOLT)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZOLTConfig.cmake.in
    ${CMAKE_BINARY_DIR}/ZOLTConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZOLT)
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZOLTConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/ZOLTConfig.cmake ${CMAKE_BINARY_DIR}/ZOLTConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZOLT)
endfunction()

# Paths that tests need (built files, folders) go into "zolt_test_paths.txt" at the top of the
# build tree, which tests/support/TestPaths reads at run time: no absolute path is compiled into a
# test object, so the shared compiler cache serves one checkout's tests to another.
set_property(GLOBAL PROPERTY ZOLT_TEST_PATHS "")
function(zolt_test_path key value)
  set_property(GLOBAL APPEND PROPERTY ZOLT_TEST_PATHS "${key}=${value}")
endfunction()

function(zolt_write_test_paths)
  get_property(entries GLOBAL PROPERTY ZOLT_TEST_PATHS)
  if(NOT entries)
    return()
  endif()
  set(content "")
  foreach(entry IN LISTS entries)
    string(APPEND content "${entry}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/zolt_test_paths.txt CONTENT "${content}")
endfunction()

# Test code compiles cheaper than the libraries under the sanitizers (-O1, line tables only);
# BATCHED: a few files per compiler run. PROGRAM: every test starts its program anew, so start-up
# is paid thousands of times: no position independence (a sanitized program otherwise applies a
# million relocations first) and only the shared libraries it calls (the internal libraries' link
# interface brings the window toolkit's fifty to every program). The libraries keep their flags.
function(zolt_test_code_options target)
  cmake_parse_arguments(arg "BATCHED;PROGRAM" "" "" ${ARGN})
  if(ZOLT_SANITIZE)
    target_compile_options(${target} PRIVATE -O1 -g1)
  endif()
  # A batch file includes its sources by absolute path, so GoogleTest's __FILE__ would carry the
  # checkout's folder into every object and no other checkout could reuse it from the cache.
  target_compile_options(${target} PRIVATE -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
  if(arg_BATCHED AND ZOLT_TEST_UNITY)
    # Files of one batch share a translation unit: fixtures in unnamed namespaces are not an error.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  if(arg_PROGRAM)
    target_link_options(${target} PRIVATE -no-pie -Wl,--as-needed)
  endif()
endfunction()

# One test executable per folder under tests/; an optional extra.cmake in the folder adds
# what the area needs beyond that (helper programs, fake libraries).
function(zolt_add_test_area area)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  if(NOT sources)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY ZOLT_INTERNAL_LIBS)
  list(REVERSE libs)
  set(target test_${area})
  add_executable(${target} ${sources})
  set(support "")
  if(TARGET zolt_test_support)
    set(support zolt_test_support)
  endif()
  target_link_libraries(${target} PRIVATE ${support} ${libs} GTest::gmock GTest::gtest_main Threads::Threads)
  # GoogleTest's headers dominate the compile time of every test file.
  target_precompile_headers(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<gmock/gmock.h$<ANGLE-R>>")
  target_compile_definitions(${target} PRIVATE ZOLT_TEST_AREA="${area}")
  zolt_test_code_options(${target} BATCHED PROGRAM)
  foreach(alone IN LISTS ZOLT_UNITY_ALONE)
    if(alone MATCHES "^${area}/")
      set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/extra.cmake)
    include(${CMAKE_CURRENT_SOURCE_DIR}/${area}/extra.cmake)
  endif()
  # Fuzz harnesses (fuzz/*_fuzz.cc): each runs its seed corpus (fuzz/corpus/<name>) as a test;
  # the areas' fuzz scripts build the same harnesses for libFuzzer where clang exists, as these
  # targets of a ZOLT_LIBFUZZER tree, into its fuzz/ folder. They link the test support and every
  # library unless the area's extra.cmake names fewer (area_fuzz_libs): then a libFuzzer tree
  # builds them from fewer sources.
  if(NOT DEFINED area_fuzz_libs)
    set(area_fuzz_libs ${support} ${libs})
  endif()
  file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/fuzz/*_fuzz.cc)
  foreach(fuzz_source IN LISTS fuzz_sources)
    get_filename_component(fuzz_name ${fuzz_source} NAME_WE)
    if(ZOLT_LIBFUZZER)
      add_executable(${fuzz_name} ${fuzz_source})
      target_link_options(${fuzz_name} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${fuzz_name} PRIVATE ${area_fuzz_libs} Threads::Threads)
      set_target_properties(${fuzz_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
      continue()
    endif()
    if(NOT TARGET zolt_corpus_runner)
      add_library(zolt_corpus_runner OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/base/fuzz/corpus_runner.cc)
      zolt_test_code_options(zolt_corpus_runner)
    endif()
    add_executable(${fuzz_name} ${fuzz_source} $<TARGET_OBJECTS:zolt_corpus_runner>)
    zolt_test_code_options(${fuzz_name} PROGRAM)
    # A harness's own sanitizer defaults (__asan_default_options) reach g++'s shared runtime only
    # from the dynamic symbol table; clang's static runtime finds them anyway.
    if(ZOLT_SANITIZE)
      target_link_options(${fuzz_name} PRIVATE "LINKER:--export-dynamic-symbol=__asan_default_options")
    endif()
    target_link_libraries(${fuzz_name} PRIVATE ${area_fuzz_libs} Threads::Threads)
    add_test(NAME ${fuzz_name}.corpus
      COMMAND ${fuzz_name} ${CMAKE_CURRENT_SOURCE_DIR}/${area}/fuzz/corpus/${fuzz_name})
    set_tests_properties(${fuzz_name}.corpus PROPERTIES LABELS ${area} TIMEOUT 300)
  endforeach()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT 300 LABELS ${area})
  # Labels of single discovered tests (such as "slow") are set once discovery has listed them.
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/test_labels.cmake)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
      ${CMAKE_CURRENT_SOURCE_DIR}/${area}/test_labels.cmake)
  endif()
endfunction()

# tests/support: fixtures shared by every test area (pipeline kit, fake device, simulated board,
# stream generator), one static library that every test executable and benchmark links.
function(zolt_add_test_support)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
  if(NOT sources)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY ZOLT_INTERNAL_LIBS)
  list(REVERSE libs)
  add_library(zolt_test_support STATIC ${sources})
  target_link_libraries(zolt_test_support PUBLIC ${libs} GTest::gmock GTest::gtest Threads::Threads)
  zolt_test_path(ZOLT_PROJECT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
  # Compiled file by file, not in batches: each program pulls in only the fixtures it uses, and
  # no fixture's load-time statics run in a program that does not use it.
  zolt_test_code_options(zolt_test_support)
  target_precompile_headers(zolt_test_support PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<gmock/gmock.h$<ANGLE-R>>")
endfunction()

function(zolt_add_benchmark source)
  get_filename_component(stem ${source} NAME_WE)
  get_property(libs GLOBAL PROPERTY ZOLT_INTERNAL_LIBS)
  list(REVERSE libs)
  add_executable(bench_${stem} ${source})
  set(support "")
  if(TARGET zolt_test_support)
    set(support zolt_test_support)
  endif()
  target_link_libraries(bench_${stem} PRIVATE ${support} ${libs} benchmark::benchmark_main Threads::Threads)
endfunction()
