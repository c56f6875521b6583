# A stand-in for libcurl that lacks curl_easy_init, for the loader's failure path. Built without
# sanitizers: it is loaded like any foreign library.
add_library(zolt_fake_curl MODULE ${CMAKE_CURRENT_SOURCE_DIR}/${area}/fake_curl/fake_curl.c)
target_compile_options(zolt_fake_curl PRIVATE -fno-sanitize=all)
target_link_options(zolt_fake_curl PRIVATE -fno-sanitize=all)
add_dependencies(${target} zolt_fake_curl)
zolt_test_path(ZOLT_FAKE_CURL $<TARGET_FILE:zolt_fake_curl>)
