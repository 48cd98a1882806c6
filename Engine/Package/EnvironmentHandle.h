// An environment of a loaded package: the package index in the upper 16
// bits, the environment's index in the package in the lower 16.
#pragma once

#include <cstdint>

using EnvironmentHandle = uint32_t;
