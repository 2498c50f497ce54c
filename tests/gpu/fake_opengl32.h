// The numbers the stand-in opengl32.dll's functions return, shared with the test that calls them.
#pragma once

namespace fakegl {

constexpr int kMarker = 32;
constexpr int kServedByContext = 100;
constexpr int kBothFromContext = 101;
constexpr int kBothFromExport = 201;
constexpr int kExportedZero = 210;
constexpr int kExportedOne = 211;
constexpr int kExportedTwo = 212;
constexpr int kExportedThree = 213;
constexpr int kExportedAllOnes = 214;
constexpr int kExportedFour = 215;
constexpr int kOnlyExported = 220;

}  // namespace fakegl
