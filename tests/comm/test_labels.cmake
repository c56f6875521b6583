# Read by ctest after the comm tests are discovered: the 30 s stall abort is labelled "slow", so
# `ctest -LE slow` leaves it out of a quick run; it starts first (COST) so it waits beside the others.
set_tests_properties(HttpFileClientTest.ATransferSilentForThirtySecondsIsAborted
  PROPERTIES LABELS "comm;slow" COST 1000)
# Floods against a server in a child process, and peers that stall with 255 MiB payloads: seconds
# each under the sanitizers.
set_tests_properties(
  FloodTest.ConnectionFloodBeyondTheDescriptorLimitLeavesTheServerAccepting
  FloodTest.OpenFloodFromOneClientLeavesRoomForANewClient
  FloodTest.ClientsWaitingBehindAnOpenFloodAreServedOnceTheFloodLeaves
  SocketServerTest.StalledLargePayloadsAcrossClientsStayWithinTheServerBudget
  PROPERTIES LABELS "comm;slow" COST 500)
