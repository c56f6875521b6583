# A stand-in for libcurl that lacks curl_easy_init, for the loader's failure path. Built without
# sanitizers: it is loaded like any foreign library.
add_library(zolt_fake_curl MODULE ${CMAKE_CURRENT_SOURCE_DIR}/${area}/fake_curl/fake_curl.c)
target_compile_options(zolt_fake_curl PRIVATE -fno-sanitize=all)
target_link_options(zolt_fake_curl PRIVATE -fno-sanitize=all)
add_dependencies(${target} zolt_fake_curl)
zolt_test_path(ZOLT_FAKE_CURL $<TARGET_FILE:zolt_fake_curl>)
# One file copy per process, for copies that two programs run at once (kept as .cc so the area's
# *.cpp glob leaves it out).
add_executable(comm_net_copy ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/net_copy_main.cc)
target_link_libraries(comm_net_copy PRIVATE ${libs} Threads::Threads)
add_dependencies(${target} comm_net_copy)
zolt_test_path(ZOLT_NET_COPY $<TARGET_FILE:comm_net_copy>)
