#include <gtest/gtest.h>
#include "mult.h"
TEST(Placeholder, Builds) {}
