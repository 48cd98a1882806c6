// Stand-in: what the platform layer asks of the movie manager (is a movie
// starting or playing in one of its 8 slots; the HOME menu is entered and
// left) and of the graphics library (restart the LCD display after a
// sleep), until movies and the GPU interface land. Tests set and read the
// fields directly.
#pragma once

class MVMovieMgr;

namespace GEStandIn {

// A movie is starting or playing.
extern bool sbMovieActive;
// HOME menu entries and exits told to the movie manager; LCD restarts.
extern unsigned suiHomeMenuEntered;
extern unsigned suiHomeMenuLeft;
extern unsigned suiLcdDisplayStarts;

bool IsAnyMovieStartingOrPlaying(MVMovieMgr* movies);
void EnterHomeMenu(MVMovieMgr* movies);
void LeaveHomeMenu(MVMovieMgr* movies);
void Reset();

} // namespace GEStandIn

extern "C" void nngxStartLcdDisplay();
