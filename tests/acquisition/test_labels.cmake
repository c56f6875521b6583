# Read by ctest after the acquisition tests are discovered: tests that need seconds by nature
# (stalled network clients, a board reply past the 2 s head wait) are labelled "slow" and start
# first (COST).
set_tests_properties(
  NetOutputClients.LiveStalledClientsAreDroppedWhileTheReaderKeepsItsPace
  SerialOnBoard.ALateReplyDoesNotShiftTheLaterReads
  DevKX4OnBoard.ALateReplyDoesNotShiftTheLaterReads
  PROPERTIES LABELS "acquisition;slow" COST 1000)
