// Messages between the photo module and its two feedback screens, and the
// colours of their choices.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector4.h"

namespace PhotoScreenMsg {

// To a screen: {DynamicTextureHandle, StringHandle}; the second offers no
// save.
inline constexpr uint32_t kShowHUD = 0x28D7AC36;
inline constexpr uint32_t kShowWithoutSave = 0xF6AD0D0E;
// To the single-feedback screen: u8, fade out quickly.
inline constexpr uint32_t kFastFade = 0x2BA5F71C;
// To a screen: u8 answer, true when saving is selected.
inline constexpr uint32_t kIsSaveSelected = 0xBC62FC25;
// To a screen: close.
inline constexpr uint32_t kClose = 0x0B9219A2;
// To the hero: a photo screen closed.
inline constexpr uint32_t kClosed = 0x24E92901;
// To the timed-sequence review: u32 shot count; show; the pictures.
inline constexpr uint32_t kSetShotCount = 0xFE75D184;
inline constexpr uint32_t kShowReview = 0x2A50F478;
inline constexpr uint32_t kSetPictures = 0x14C09761;
// To the photo lens object: u8, hold its shakes while a screen shows.
inline constexpr uint32_t kPauseShake = 0xBD58C8F0;

// Colours of the two choices.
inline const BXVector4 kUnselectedOption(0.5f, 0.5f, 0.5f, 1.0f);
inline const BXVector4 kSelectedOption(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace PhotoScreenMsg

// Payload of the show messages.
struct PhotoShowHUD_MsgData {
    uint32_t mhPicture;
    uint32_t mhRewardText;
};
