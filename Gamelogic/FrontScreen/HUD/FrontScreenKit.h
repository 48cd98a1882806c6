// What the front-end screens share: the names of the screens and of the
// messages they hand over with, the menu-sound block, the menu inputs and
// the repeat delay, the side slide of a panel, and small helpers over the
// engine families that tolerate a missing family or object.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Hud/HUDWndHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct BaseArgs;
struct ActionContext;

class FrontScreenKit : public MenuKit {
public:
    // Hand-over and screen-to-screen messages.
    static constexpr uint32_t kMsgActivate = 0x705598E1u;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6Cu;
    static constexpr uint32_t kMsgResetHighlight = 0x802A9D59u;
    static constexpr uint32_t kMsgScreenActive = 0x860ACB7Fu; // to the control
    static constexpr uint32_t kMsgSetSaveSlot = 0xAD97F7A1u;  // pointer to the u32 slot
    static constexpr uint32_t kMsgShowBackdrop = 0xDAB20730u;
    static constexpr uint32_t kMsgHideBackdrop = 0xBFACF8DDu;
    // Answers of the save-game manager.
    static constexpr uint32_t kMsgLoadDone = 0x240E7175u;
    static constexpr uint32_t kMsgSaveDone = 0xC0A260D3u;
    static constexpr uint32_t kMsgDoneNoAutoSave = 0x14990F7Au;
    // Touch areas fire this with the chosen index as the first value.
    static constexpr uint32_t kActionSelect = 0xBF647360u;
    static constexpr uint32_t kActionArgIndex = 12;

    // Objects of the front end, by name.
    static constexpr uint32_t kControlName = 0xBA907DC5u;
    static constexpr uint32_t kStartScreenName = 0x1BC5F5F9u;
    static constexpr uint32_t kSaveSelectName = 0xB5D242AAu;
    static constexpr uint32_t kDifficultyName = 0x74A9E391u;
    static constexpr uint32_t kMainMenuName = 0x4BBE51BAu;
    static constexpr uint32_t kExtrasName = 0xD2A2EA59u;
    static constexpr uint32_t kOption1ScreenName = 0x9B7FE656u;
    static constexpr uint32_t kVigilanteControlName = 0x1734562Fu;
    static constexpr uint32_t kBackdropFigureName = 0xEAD1F13Du;

    // Menu-sound block and the offsets of its event hashes.
    static constexpr uint32_t kMenuSoundsName = 0xA30469AEu;
    static constexpr uint32_t kMenuSoundsType = 0x3406653Eu;
    static constexpr uint32_t kSoundMoveNegative = 12;
    static constexpr uint32_t kSoundMovePositive = 16;
    static constexpr uint32_t kSoundCarouselLeft = 20;
    static constexpr uint32_t kSoundCarouselRight = 24;
    static constexpr uint32_t kSoundStart = 28;
    static constexpr uint32_t kSoundConfirm = 32;
    static constexpr uint32_t kSoundBack = 36;
    static constexpr uint32_t kSoundVolume = 255;

    // Logic inputs of the front end, read on the menu layer.
    static constexpr uint32_t kInputStart = 5;
    // Button-helper icon of confirm, on layer 2 with select and back.
    static constexpr uint32_t kButtonConfirm = 22;

    // The galleries' and viewers' slower repeat of a held direction.
    static constexpr float kGalleryRepeatDelay = 0.35f;
    // The backdrop room, whose alternate material sits behind the galleries.
    static constexpr uint32_t kBackdropRoomName = 0x3741B48Eu;
    static constexpr uint32_t kRoomMaterial = 0;
    static constexpr uint32_t kRoomMaterialFirst = 0;
    static constexpr uint32_t kRoomMaterialAlternate = 1;

    // The root of the lower screen.
    static constexpr HUDWndHandle kLowerRoot = 0xFFFFFFFDu;
    // Package pauses that stop the front end.
    static constexpr unsigned int kPackagePauseMask = 2;
    // Characters of a text copied to a highlight.
    static constexpr uint32_t kTextUnits = 64;
    static constexpr uint32_t kNoSelection = 0xFFFFFFFFu;

    // The plain object of that name, or none.
    static GameObjHandle Find(uint32_t name);
    // Sends at once; 0 without a target.
    static uint32_t Send(GameObjHandle to, uint32_t id, void* data);
    static uint32_t SendToNamed(uint32_t name, uint32_t id, void* data) { return Send(Find(name), id, data); }
    static GameObjHandle Self();
    // The sender of the message being handled, or none.
    static GameObjHandle Sender();
    static bool IsFrom(GameObjHandle sender, uint32_t name);
    static void ActivateSelf();
    static void DeactivateSelf();
    // The frame's step that keeps running through pauses.
    static float Delta();
    static bool IsDown(uint32_t input);
    static float Axis(uint32_t input);
    // Counts the repeat timer down; true while input must still wait.
    static bool RepeatWaits(float& timer, float dt);

    static void SetStereo(bool on);
    // The backdrop room on its alternate material, or back on its first.
    static void SetRoomAlternate(bool alternate);
    // The texture of that name, or none.
    static ResourceHandle FindTexture(uint32_t name);

    // The u32 at offset of an argument record, or kNoSelection past its end.
    static uint32_t ArgWord(const BaseArgs* record, uint32_t offset);
    // The records of the list at listOffset of args that hold minSize bytes:
    // their count, and record i (null past the count).
    static uint32_t ListCount(const BaseArgs* args, uint32_t listOffset, uint32_t minSize);
    static const BaseArgs* ListEntry(const BaseArgs* args, uint32_t listOffset, uint32_t i, uint32_t minSize);

    // The front-end menu-sound block, or null when missing or of another type.
    static const BaseArgs* FindMenuSounds();
    // The sound block of that name, or null when missing or of another type.
    static const BaseArgs* FindSoundBlock(uint32_t name, uint32_t type);
    // Plays the event at that offset of the block on the running object.
    static void PlaySound(const BaseArgs* sounds, uint32_t offset);

    // Binds the window and hides it; with the lower root, hangs it there.
    static void Bind(HUD& window, uint32_t name, HUDWndHandle parent);
    // The panel slides from home plus one screen to the right or to the
    // left and fades in; with exit set it plays backwards, leaving that way.
    static void SetSlide(AnimatedHUD& panel, const BXVector2& home, bool fromRight, bool exit);
    static bool IsDone(const AnimatedHUD& panel, float duration) { return panel.GetTime() >= duration; }
    // The highlight goes under the window and takes its current text.
    static void MoveHighlight(HUD& highlight, const HUD& window);
    // The same, and the highlight takes the window's text margins too.
    static void MoveHighlightWithMargins(HUD& highlight, const HUD& window);
    // The string of that name, or none.
    static StringHandle FindString(uint32_t name);

    static void ClearButtons();
    static void ShowButtons();
    // The index value of a touch action, or none when there is no record.
    static uint32_t ActionIndex(const ActionContext* context);
    // Hands the save service to the save-game manager and asks it for a load
    // or save on behalf of the running object.
    static void RequestSaveGame(uint32_t request);
};
