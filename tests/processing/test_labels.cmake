# Read by ctest after the processing tests are discovered: tests that need seconds by nature
# (scenes of several seconds through a filter, several times) are labelled "slow" and start
# first (COST).
set_tests_properties(
  MttSceneTruth.ReportsHoldThePersonAtEveryDistance
  PROPERTIES LABELS "processing;slow" COST 1000)
set_tests_properties(
  MptScenes.TrackedObjectIsTheWalkingPerson
  MptScenes.StillRoomIsNoTarget
  ModScene.ObjectsLieAtTheWalkingPerson
  VS0AFilter.RatesOfABreathingPersonAreHisRates
  VS0BFilter.RatesOfABreathingPersonAreHisRates
  VS0BFilter.RatesOfABreathingPersonOnRawData
  AbdFilter.PresenceIsOnWithAPersonAndOffInAnEmptyRoom
  PROPERTIES LABELS "processing;slow" COST 1000)
