// Start-up's legal screen: two legal pages, five seconds each at least,
// the second with an animated image, shown while the legal control loads
// the front end; once the second page has had its time and the package is
// in, it hands back to the control. The HOME-menu notice is told to hold
// the HOME Menu while the pages run.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/Hud/HUDWndHandle.h"
#include "Gamelogic/API/BaseObject.h"

struct BaseArgs;

class LegalScreen : public BaseObject {
public:
    enum State_e : uint32_t {
        STATE_STRAPREMINDERIN = 0,
        STATE_STRAPREMINDER = 1,
        STATE_STRAPREMINDEROUT = 2,
        STATE_LEGALSCREEN = 3,
        STATE_LOADING = 4,
        STATE_COUNT = 5,
    };

    static constexpr uint32_t kObjectName = 0x4208123Eu;
    static constexpr uint32_t kNoHomeNoticeName = 0xD01AAFA1u;

    static constexpr uint32_t kReminderRootName = 0x05EFB21Cu;
    static constexpr uint32_t kReminderFadeName = 0x9936658Du;
    static constexpr uint32_t kLegalRootName = 0xC84C79A3u;
    static constexpr uint32_t kImageName = 0x4EC85D80u;
    static constexpr uint32_t kPage1Name = 0x02C4E357u;
    static constexpr uint32_t kPage2Name = 0x5D763B40u;
    static constexpr uint32_t kTextName = 0x07202A4Bu;
    static constexpr uint32_t kTextString = 0xF6904851u;

    // Image block: GLArgArray of texture hashes at 12, frame period (f32) at 16.
    static constexpr uint32_t kImageBlockName = 0x6213AA80u;
    static constexpr uint32_t kImageBlockType = 0x96008D5Fu;
    static constexpr uint32_t kImageFramesField = 12;
    static constexpr uint32_t kImagePeriodField = 16;

    static constexpr uint32_t kMsgStart = 0x2D0D6356u;
    static constexpr uint32_t kMsgLoaded = 0x4E6B56F1u;
    static constexpr uint32_t kMsgNoHomeWait = 0x0D46BE0Fu;
    static constexpr uint32_t kMsgNoHomeDone = 0x6085DD41u;

    // Least time each page shows.
    static constexpr float kPageTime = 5.0f;

    explicit LegalScreen(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    bool IsPackageLoaded() const { return mbPackageLoaded; }
    bool IsOnPage2() const { return mbPage2; }
    uint32_t GetImageFrame() const { return muiImageFrame; }
    bool HasImage() const { return mpImage != nullptr; }

private:
    static void SendTo(uint32_t name, uint32_t id);
    static void Show(HUDWndHandle window, bool shown);
    // The image block when it can drive the image: of its type, with frames
    // inside the record and a positive frame period; else null.
    static const BaseArgs* FindImage();
    const GLArgArray<uint32_t>& Frames() const;
    float Period() const;
    void AdvanceImage(float dt);

    void EnterStrapReminderIn(uint32_t previous);
    void EnterLegalScreen(uint32_t previous);
    void UpdateLegalScreen(float dt);
    void ExitLegalScreen(uint32_t next);
    void EnterLoading(uint32_t previous);

    float mfStateTimer = 0.0f;
    float mfImageTimer = 0.0f;
    HUDWndHandle mhReminderRoot = 0xFFFFFFFFu;
    HUDWndHandle mhReminderFade = 0xFFFFFFFFu;
    HUDWndHandle mhLegalRoot = 0xFFFFFFFFu;
    HUDWndHandle mhImage = 0xFFFFFFFFu;
    HUDWndHandle mhPage1 = 0xFFFFFFFFu;
    HUDWndHandle mhPage2 = 0xFFFFFFFFu;
    uint32_t muiImageFrame = 0;
    bool mbPackageLoaded = false;
    bool mbPage2 = false;
    const BaseArgs* mpImage = nullptr;
};

BaseObject* GLInstanciateLegalScreen(const BaseArgs* args, uint32_t* first, uint32_t* second);
