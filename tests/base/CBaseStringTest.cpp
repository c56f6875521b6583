#include <gtest/gtest.h>

#include "common/base/CBaseStringA.h"
#include "common/base/CBaseStringW.h"

TEST(CBaseStringA, NewStringReadsEmpty) {
    CBaseStringA s;
    ASSERT_NE(s.GetString(), nullptr);
    EXPECT_STREQ(s.GetString(), "");
    EXPECT_EQ(s.GetLength(), 0);
}
