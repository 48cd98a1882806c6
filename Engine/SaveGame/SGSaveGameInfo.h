// One save found by the list job: the file's name, the name to show for it
// and the header value stored at its start.
#pragma once

#include <cstdint>

struct SGSaveGameInfo {
    static constexpr unsigned kFileNameSize = 260;
    static constexpr unsigned kDisplayNameSize = 128;

    char mszFileName[kFileNameSize];
    char mszDisplayName[kDisplayNameSize];
    uint32_t muiHeaderValue;
};
