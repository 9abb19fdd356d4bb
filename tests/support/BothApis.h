#pragma once
#include "engine/platform/GraphicsApi.h"
#include <gtest/gtest.h>
#include <string>

namespace bramble::test {

// Picture tests run on both APIs the game ships for:
//   INSTANTIATE_TEST_SUITE_P(Api, Fixture, test::kBothApis, test::ApiName);
inline const auto kBothApis = ::testing::Values(GraphicsApi::DesktopGL, GraphicsApi::GLES);
inline std::string ApiName(const ::testing::TestParamInfo<GraphicsApi>& info) {
    return info.param == GraphicsApi::GLES ? "GLES" : "GL";
}

} // namespace bramble::test
