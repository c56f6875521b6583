# Read by ctest after the comm tests are discovered. Floods against a server in a child process
# or from a forging peer, peers that stall with 256 MiB payloads (some until the stall bound
# drops them), and sends through a throttling proxy: seconds each under the sanitizers.
# Parameterised tests are named as discovery lists them, with their parameter.
set_tests_properties(
  FloodTest.ConnectionFloodBeyondTheDescriptorLimitLeavesTheServerAccepting
  FloodTest.OpenFloodFromOneClientLeavesRoomForANewClient
  FloodTest.ClientsWaitingBehindAnOpenFloodAreServedOnceTheFloodLeaves
  SocketServerTest.LargePayloadsHoldTheServerBudgetForWhatArrived
  SocketServerTest.APartialPacketThatStallsDropsItsClient
  SocketCopyTest.RepliesForgedByAnotherClientNeverReachACopy
  SocketCopyTest.StalledPeersOfAnotherAddressHoldOnlyWhatTheySent
  SocketCopyTest.StalledPeersAreDroppedAndUploadsGoThroughAgain
  ServedFolder.AClosedClientsQueuedReadsAreDroppedAndOthersServedMeanwhile
  ServedFolder.AClientThatNeverReadsIsDroppedWithItsQueueAtTheFirstFailedSend
  ServedFolder.TricklingPeersOfOtherAddressesAreKeptAndUploadsGoThrough
  ServedFolder.AClientThatReadsSlowlyGetsItsWholeReply
  ServedFolder.AClientThatReadsSlowlyHoldsNoOtherClient
  ServedFolder.AnUploadThatKeepsComingSlowlyIsNotDropped
  ServedFolder.OneAddressCannotTakeEveryClientSlot
  SlowLinkStops.ASendThatStopsMovingIsCutAtTheBound
  "Cases/SlowLink.APacketThatKeepsMovingIsSentWholeHoweverLongItTakes/Packet  # GetParam() = Packet"
  "Cases/SlowLink.APacketThatKeepsMovingIsSentWholeHoweverLongItTakes/Raw  # GetParam() = Raw"
  "Cases/SlowLink.APacketThatKeepsMovingIsSentWholeHoweverLongItTakes/LargeBufferSlowlyDrained  # GetParam() = LargeBufferSlowlyDrained"
  "Cases/CutOffUploadBy.LeavesNoTemporaryFile/ServerDropsStalledUploader  # GetParam() = ServerDropsStalledUploader"
  "Cases/CutOffUploadBy.LeavesNoTemporaryFile/ServerCloses  # GetParam() = ServerCloses"
  PROPERTIES LABELS "comm;slow" COST 500)
