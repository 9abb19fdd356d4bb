/*
 * Compares two vectors axis by axis for tests.
 */
#pragma once
#include "engine/math/Vector3.h"
#include <gtest/gtest.h>

namespace bramble::test {

// A miss doesn't stop the test, so each axis reports.
inline void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace bramble::test
