# Read by ctest after the comm tests are discovered. Floods against a server in a child process
# or from a forging peer, and peers that stall with 256 MiB payloads (some until the stall bound
# drops them): seconds each under the sanitizers.
set_tests_properties(
  FloodTest.ConnectionFloodBeyondTheDescriptorLimitLeavesTheServerAccepting
  FloodTest.OpenFloodFromOneClientLeavesRoomForANewClient
  FloodTest.ClientsWaitingBehindAnOpenFloodAreServedOnceTheFloodLeaves
  SocketServerTest.StalledLargePayloadsAcrossClientsStayWithinTheServerBudget
  SocketServerTest.APartialPacketThatStallsDropsItsClient
  SocketCopyTest.RepliesForgedByAnotherClientNeverReachACopy
  SocketCopyTest.StalledPeersOfAnotherAddressLeaveRoomForUploads
  SocketCopyTest.StalledPeersAreDroppedAndUploadsGoThroughAgain
  ServedFolder.AClosedClientsQueuedReadsAreDroppedAndOthersServedMeanwhile
  ServedFolder.AClientThatNeverReadsIsDroppedWithItsQueueAtTheFirstFailedSend
  ServedFolder.TricklingPeersOfOtherAddressesAreDroppedAndUploadsGoThrough
  ServedFolder.OneAddressCannotTakeEveryClientSlot
  PROPERTIES LABELS "comm;slow" COST 500)
