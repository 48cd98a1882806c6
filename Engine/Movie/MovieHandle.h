// A movie handle is the index of the movie manager's slot; -1 names none.
#pragma once

#include <cstdint>

using MovieHandle = uint32_t;

inline constexpr MovieHandle kInvalidMovieHandle = 0xFFFFFFFFu;
