#pragma once
// Points the control object at a recorded folder for a replay: loads the folder's
// FILE_Radar_Config.ini and sets the file device to read the folder's data files.
#include <gtest/gtest.h>

#include <string>

namespace zolt_test {

::testing::AssertionResult UseReplayFolder(const std::string& folder, bool compressed = false);

}  // namespace zolt_test
