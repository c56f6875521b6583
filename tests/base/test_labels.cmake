# Read by ctest after the base tests are discovered: tests that need seconds by nature (threads
# that trace, sleep and poll while their stacks are dumped again and again) are labelled "slow"
# and start first (COST).
set_tests_properties(DumpAllThreadsStack.RepeatedDumpsWhileThreadsTraceSleepAndPoll
  PROPERTIES LABELS "base;slow" COST 1000)
