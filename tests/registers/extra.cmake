# Fuzz harness of the register sections (fuzz/*_fuzz.cc), its seed corpus run as a test.
zolt_add_fuzz_harnesses(${area})
