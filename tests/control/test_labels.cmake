# Read by ctest after the control tests are discovered: a churn through the exports needs seconds
# by nature, so it is labelled "slow" and starts first (COST).
set_tests_properties(
  ReplayRoad.ChurnThroughTheExportsNeitherHangsNorMixesNorGrows
  PROPERTIES LABELS "control;slow" COST 1000)
# Every default profile through Start, with and without the process filters: 120 set-ups of
# planes, matrices and transform plans take seconds, so it starts early too.
set_tests_properties(
  RadarStartMemory.EveryDefaultProfileStartsOnAReplay
  PROPERTIES LABELS "control;slow" COST 500)
