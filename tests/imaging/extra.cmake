# The GIF decoder's fuzz harness runs its seed corpus here; fuzz/run_libfuzzer.sh of tests/base
# shows the libFuzzer build.
zolt_add_fuzz_corpus_tests(${area} "${libs}")
