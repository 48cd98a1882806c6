// Stand-in: what the settings screens use of the pass-by message control,
// until the control lands: whether the box exists, and the control object's
// name and protocol. Whoever plays the control (a test's recorder) sets the
// box state and answers the requests.
#pragma once

#include <cstdint>

class StreetPassControlStandIn {
public:
    // The control's plain object.
    static constexpr uint32_t kObjectName = 0x0EB12A04u;
    // Requests to the control, no payload.
    static constexpr uint32_t kMsgCreateBox = 0x50B41380u;
    static constexpr uint32_t kMsgDeleteBox = 0xCB19D894u;
    // A save was loaded while the box exists.
    static constexpr uint32_t kMsgSaveLoaded = 0x5AA4766Fu;
    // From the control to the screens once the box was created or deleted.
    static constexpr uint32_t kMsgBoxChanged = 0x9058D1AEu;

    static bool IsBoxExist() { return smbBoxExists; }

    static inline bool smbBoxExists = false;
};
