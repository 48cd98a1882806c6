// The notice that the HOME Menu cannot be opened now: it fades in quickly,
// stays a second and fades out, holding a busy flag of the game-state
// manager while it is up. It also keeps whether a legal screen is still
// waiting, during which the game-state manager keeps the HOME Menu blocked.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Hud/HUDWndHandle.h"
#include "Gamelogic/API/BaseObject.h"

struct BaseArgs;

class NoHomeMenuHUD : public BaseObject {
public:
    enum State_e : uint32_t {
        STATE_SHOWN = 0,
        STATE_FADING = 1,
        STATE_COUNT = 2,
    };

    static constexpr uint32_t kNoticeWindowName = 0x160E0263u;
    static constexpr uint32_t kFadeWindowName = 0x360B0503u;
    static constexpr unsigned int kNoBusyFlag = 0xFFFFFFFFu;

    static constexpr uint32_t kMsgShow = 0x049B34B5u;         // bool show
    static constexpr uint32_t kMsgLegalWaitOn = 0x0D46BE0Fu;  // from the legal screens
    static constexpr uint32_t kMsgLegalWaitOff = 0x6085DD41u; // from the legal screens
    static constexpr uint32_t kMsgReleaseBusy = 0x28057054u;
    static constexpr uint32_t kMsgManagerRegistered = 0xBE647A6Eu;

    static constexpr float kFadeInTime = 0.0833f;
    static constexpr float kShownTime = 1.0f;
    static constexpr float kFadeOutTime = 0.33f;

    explicit NoHomeMenuHUD(const BaseArgs* args);
    ~NoHomeMenuHUD() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    static bool MustWaitForLegal() { return smbLegalMustWait; }
    static void RegisterGameStateManager(GameObjHandle manager);

    unsigned int GetBusyFlag() const { return muiBusyFlag; }
    bool IsFadingIn() const { return mbFadingIn; }

    static inline GameObjHandle smhNoHome = kNoGameObjHandle;
    static inline GameObjHandle smhGameStateManager = kNoGameObjHandle;
    static inline bool smbLegalMustWait = false;

private:
    static void SetWndAlpha(HUDWndHandle window, float alpha);
    void Show(bool show);
    void AskBusyFlag();
    void ReleaseBusyFlag();
    void SetActive(bool active);
    float UnscaledDelta() const;
    void EnterActive(uint32_t other);
    void UpdateActive(float step);
    void UpdateFading(float step);
    void ExitFading(uint32_t next);

    HUDWndHandle mhNoticeWindow = 0xFFFFFFFFu;
    HUDWndHandle mhFadeWindow = 0xFFFFFFFFu;
    unsigned int muiBusyFlag = kNoBusyFlag;
    float mfTimer = 0.0f;
    bool mbFadingIn = false;
};

BaseObject* GLInstanciateNoHomeMenuHUD(const BaseArgs* args, uint32_t* first, uint32_t* second);
