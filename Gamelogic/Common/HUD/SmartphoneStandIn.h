// Stand-in: what the pause control uses of the phone, until the phone lands:
// its plain object's name and protocol. Whoever plays the phone (a test's
// recorder) opens on the request and reports its close to the requester.
#pragma once

#include <cstdint>

class SmartphoneStandIn {
public:
    // The phone's plain object.
    static constexpr uint32_t kObjectName = 0xBF03921Cu;
    // Open as the pause screen; payload the u32 handle to report back to.
    static constexpr uint32_t kMsgOpenPause = 0x75ECC8F1u;
    // To the requester on close: settings closed, then EXITMENU.
    static constexpr uint32_t kMsgSettingsClosed = 0xDF193FC3u;
    static constexpr uint32_t kMsgExitMenu = 0x9B758EA4u;
    // To the requester once open.
    static constexpr uint32_t kMsgOpened = 0xC0F845B4u;
};
