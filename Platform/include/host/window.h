// The game program's window: the two screens as on the handheld, the pad on
// the keyboard and game controllers, the touch screen under the mouse. Only
// the host entry and the tests use it; the system code sees the screens and
// the pad through the display and input services as always.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Opens the window on the calling thread, which must be the thread that
// swaps the displays: every swap then shows the frame there and takes the
// window's events in, so that input given during a frame is read by the
// next. The window's pad is laid over the input source in place, which
// keeps its own input. False and a reason when no window can be opened.
bool OpenWindow(int scale, std::string& error);
// Closes it and gives the input source back; nothing when none is open.
void CloseWindow();
bool IsWindowOpen();
// The window's id at its video system (tests address events to it and
// read its surface), 0 when none is open.
uint32_t WindowId();

// The keys, controller buttons and mouse use of the window, one per line,
// as --help-keys prints them.
std::string WindowKeyHelp();

} // namespace host
