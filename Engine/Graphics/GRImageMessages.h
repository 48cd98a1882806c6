// The messages that tell a game object its screenshot or image operation
// has finished, posted through the logic manager for its next flush. Safe
// from any thread.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Graphics/Image/GRImageData.h"

class GRImageMessages {
public:
    static constexpr uint32_t kMsgScreenshotFinished = 154;
    static constexpr uint32_t kMsgImageOperationFinished = 158;
    static constexpr uint32_t kMsgPictureSaved = 163;
    static constexpr uint32_t kScreenshotPayloadBytes = 8;
    static constexpr uint32_t kOperationPayloadBytes = 2;
    static constexpr uint32_t kPicturePathBytes = kGRImageNameBytes;

    // The object a notify handle designates (0x80000001 the running
    // object, 0x80000006 none), as a table handle; kNoGameObjHandle when it
    // designates none.
    static GameObjHandle Resolve(GameObjHandle notify);
    // 154 {handle, failed} to the designated object, if any.
    static void PostScreenshotFinished(GameObjHandle notify, uint32_t handle, bool failed);
    // 158 {kind, result} to the designated object, if any.
    static void PostOperationFinished(GameObjHandle notify, uint8_t kind, uint8_t result);
    // 163 with the picture's path (multibyte, 260 bytes), if any.
    static void PostPictureSaved(GameObjHandle notify, const char (&path)[kPicturePathBytes]);
};
