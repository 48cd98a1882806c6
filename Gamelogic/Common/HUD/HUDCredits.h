// The credits: a full-screen cover fades in, the credits movie starts, the
// cover lifts and a panel of credit blocks (a title and its names) scrolls
// from below the screen to above it in step with the movie's time. A skip,
// or the movie's last second, brings the cover back; once the movie has
// ended the cover fades back to the game and whoever started the credits
// hears of it. While it runs the upper render camera and stereo 3D are off,
// a busy flag is raised and only menu input is admitted.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Movie/MovieHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/HUD.h"

struct ActionContext;
struct BaseArgs;

class HUDCredits : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INACTIVE = 0,
        STATE_FADE_IN = 1,
        STATE_MAIN_SECTION = 2,
        STATE_FADE_OUT = 3,
        STATE_COUNT = 4,
    };

    static constexpr uint32_t kMaxBlocks = 10;
    // Blocks laid out when the main section starts.
    static constexpr uint32_t kLayoutBlocks = 6;

    static constexpr uint32_t kRootName = 0xA122860Cu;
    static constexpr uint32_t kTextPanelName = 0x74E13EB2u;
    static constexpr uint32_t kCoverName = 0x49A88104u;
    static constexpr uint32_t kTitleTemplateName = 0x34DB9B40u;
    static constexpr uint32_t kNamesTemplateName = 0x7077010Eu;

    // Argument record: the credit records and the three action lists.
    static constexpr uint32_t kArgCredits = 12;
    static constexpr uint32_t kArgEndWithoutRequester = 16;
    static constexpr uint32_t kArgEnd = 20;
    static constexpr uint32_t kArgStart = 24;
    // In each credit record: the string hashes of the title and the names.
    static constexpr uint32_t kRecordTitle = 16;
    static constexpr uint32_t kRecordNames = 20;

    static constexpr uint32_t kMsgActivate = 0x705598E1u;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6Cu;
    static constexpr uint32_t kMsgMovieStarted = 0xCFE58446u; // {u32, f32 duration, MovieHandle}
    static constexpr uint32_t kMsgCoverLift = 0xC7ECE532u;
    static constexpr uint32_t kMsgMovieEnded = 0xA958D992u;
    static constexpr uint32_t kActionStart = 0xE7D9E87Du;
    // To the requester.
    static constexpr uint32_t kMsgStarted = 0xCBE3FCD1u;
    static constexpr uint32_t kMsgFinished = 0xECB1D4BCu;
    static constexpr uint32_t kCoverLiftDelayFrames = 30;

    static constexpr uint32_t kMovieId = 0x7E522F64u;
    static constexpr float kMovieTiming = 7.5f;
    static constexpr char kMovieName[] = "Credits\\Credits";

    static constexpr unsigned int kInputMask = 4;
    static constexpr unsigned int kInputMaskPriority = 9;
    // Logic inputs that skip: two unnamed ones and MENUSELECT.
    static constexpr uint32_t kSkipInputs[] = {6, 7, 14};
    static constexpr uint32_t kButtonFlag = 12;

    static constexpr float kFadeEpsilon = 0.01f;
    static constexpr float kCoverOnThreshold = 0.1f;
    // The cover comes back this long before the movie ends.
    static constexpr float kLastSecond = 1.0f;
    // The panel starts just below the screen.
    static constexpr float kPanelStartY = 1.0f;
    static constexpr float kBlockGap = 0.002f;
    // The names' alternate colours, as r, g, b, a bytes.
    static constexpr uint8_t kAltColour0[4] = {0x00, 0x59, 0xDE, 0xFF};
    static constexpr uint8_t kAltColour1[4] = {0x4B, 0xA1, 0xFF, 0xFF};

    static constexpr unsigned int kNotHeld = 0xFFFFFFFFu;

    struct CreditBlock {
        HUD mTitle;
        HUD mNames;
        // The names window's height for one line, so that each layout
        // scales from it rather than from the last layout's result.
        float mfNamesLineHeight = 0.0f;
    };

    explicit HUDCredits(const BaseArgs* args);
    ~HUDCredits() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void DoLayout(uint32_t start, uint32_t count);

    uint32_t GetBlockCount() const { return muiBlockCount; }
    const CreditBlock& GetBlock(uint32_t index) const;
    float GetScrollLength() const { return mfScrollLength; }
    float GetTargetAlpha() const { return mfTargetAlpha; }
    bool IsFading() const { return mbFading; }
    MovieHandle GetMovie() const { return mhMovie; }
    float GetMovieDuration() const { return mfMovieDuration; }
    GameObjHandle GetRequester() const { return mhRequester; }
    unsigned int GetInputMaskKey() const { return muiInputMaskKey; }
    unsigned int GetBusyFlag() const { return muiBusyFlag; }

private:
    void EnterInactive(uint32_t previous);
    void EnterFadeIn(uint32_t previous);
    void UpdateFadeIn(float dt);
    void ExitFadeIn(uint32_t next);
    void EnterMainSection(uint32_t previous);
    void UpdateMainSection(float dt);
    void EnterFadeOut(uint32_t previous);
    void UpdateFadeOut(float dt);
    void ExitFadeOut(uint32_t next);

    void Start();
    void UpdateOpacity();
    void PlayMovie();
    bool SkipPressed() const;
    void CoverIn();
    void ReleaseHolds();
    void FireList(uint32_t offset) const;
    uint32_t StateAhead() const;
    const BaseArgs* CreditRecord(uint32_t index) const;

    unsigned int muiInputMaskKey = kNotHeld;
    unsigned int muiBusyFlag = kNotHeld;
    uint32_t muiBlockCount = 0;
    float mfCursor = 0.0f;
    float mfTargetAlpha = 0.0f;
    bool mbFading = false;
    MovieHandle mhMovie = kInvalidMovieHandle;
    float mfMovieDuration = 0.0f;
    float mfScrollLength = 0.0f;
    HUD mRoot;
    HUD mTextPanel;
    HUD mCover;
    uint32_t muiSequenceId = 0;
    CreditBlock maBlocks[kMaxBlocks];
    GameObjHandle mhRequester = kNoGameObjHandle;
    GameObjHandle mhRenderCamera = kNoGameObjHandle;
};

BaseObject* GLInstanciateHUDCredits(const BaseArgs* args, uint32_t* first, uint32_t* second);
