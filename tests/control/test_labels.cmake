# Read by ctest after the control tests are discovered: a churn through the exports needs seconds
# by nature, so it is labelled "slow" and starts first (COST).
set_tests_properties(
  ReplayRoad.ChurnThroughTheExportsNeitherHangsNorMixesNorGrows
  PROPERTIES LABELS "control;slow" COST 1000)
