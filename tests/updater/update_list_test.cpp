#include "updater/UpdateList.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateListTest, Placeholder) { EXPECT_TRUE(updater::ParseUpdateListText("").empty()); }

}  // namespace
