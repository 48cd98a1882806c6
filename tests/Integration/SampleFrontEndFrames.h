// The frames the sample game's legal pages and front end take before its
// input scripts start the level (their shared front-end lines): what the
// sample-game tests saw of the level is that many frames later.
#pragma once

inline constexpr unsigned kSampleFrontEndFrames = 560;
