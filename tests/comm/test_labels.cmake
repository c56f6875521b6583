# Read by ctest after the comm tests are discovered: the 30 s stall abort is labelled "slow", so
# `ctest -LE slow` leaves it out of a quick run; it starts first (COST) so it waits beside the others.
set_tests_properties(HttpFileClientTest.ATransferSilentForThirtySecondsIsAborted
  PROPERTIES LABELS "comm;slow" COST 1000)
