# Read by ctest after the comm tests are discovered. Floods against a server in a child process,
# and peers that stall with 255 MiB payloads: seconds each under the sanitizers.
set_tests_properties(
  FloodTest.ConnectionFloodBeyondTheDescriptorLimitLeavesTheServerAccepting
  FloodTest.OpenFloodFromOneClientLeavesRoomForANewClient
  FloodTest.ClientsWaitingBehindAnOpenFloodAreServedOnceTheFloodLeaves
  SocketServerTest.StalledLargePayloadsAcrossClientsStayWithinTheServerBudget
  PROPERTIES LABELS "comm;slow" COST 500)
