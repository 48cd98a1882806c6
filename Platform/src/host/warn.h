// Host warnings on stderr: odd but survivable requests of the application
// or of the host options.
#pragma once

namespace host::detail {

[[gnu::format(printf, 1, 2)]] void Warn(const char* format, ...);

} // namespace host::detail
