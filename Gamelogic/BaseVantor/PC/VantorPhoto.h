// The hero's photo module. In free photo mode it is the main module: the
// view turns into the first-person photo camera, the player frames and
// takes a picture, the picture is shown on the feedback screen and, when
// accepted, saved through the file manager under the running photo number.
// The same module runs the scripted photo sequences in slot 7.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/HUD/HUDPhotoTimedSequenceReview.h"
#include "Gamelogic/BaseVantor/Manager/PhotoHUDManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/BXVector4.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct PhotoChallengeData;
struct PhotoChallengeRule;
struct PhotoSubjectBaseData;

// A rectangle facing the camera, in the world: its origin corner and the two
// corners next to it, and the points the visibility rays aim at. A box
// subject's frame keeps the box the rays are cast against.
struct PhotoSubjectBoxFrame {
    static constexpr uint32_t kMaxSide = 64;

    BXVector3 mOrigin;
    BXVector3 mCorner1;
    BXVector3 mCorner2;
    BXMatrix4 mBoxTransform;
    BXVector3 mBoxHalfExtents;
    StaticArray<BXVector3, kMaxSide * kMaxSide> mPoints;
};

// One triangle of a zone subject's outline.
struct PhotoSubjectZoneTriangle {
    BXVector3 maCorners[3];
};

class VantorPhoto : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 10;
    static constexpr uint32_t kSequenceSlot = 7;

    enum State_e : uint32_t {
        STATE_TIMEDSEQUENCE = 0,
        STATE_TIMEDSEQUENCEREVIEW = 1,
        STATE_STANDBY = 2,
        STATE_SHOT = 3,
        STATE_SINGLEFEEDBACK = 4,
        STATE_QUICKSHOT = 5,
        STATE_REVIEW = 6,
        STATE_STAGEDWEBRUSH = 7,
        STATE_COUNT = 8,
    };

    static constexpr uint32_t kNoHandle = 0xFFFFFFFFu;

    // Logic inputs.
    static constexpr uint32_t kInputStandby = 70;
    static constexpr uint32_t kInputAccept = 72;
    static constexpr uint32_t kInputReject = 73;
    static constexpr uint32_t kInputTakePhoto = 76;
    static constexpr uint32_t kInputHeroMask = 0x80;
    static constexpr uint32_t kInputPhotoMask = 0x40;
    static constexpr uint32_t kInputMaskPriority = 2;

    // Parameter blocks: sounds (words 5 shutter, 6 enter, 7 leave) and the
    // colour bands of the scripted sequences.
    static constexpr uint32_t kAudioBlockName = 0x2B76335A;
    static constexpr size_t kAudioShutter = 20;
    static constexpr size_t kAudioEnter = 24;
    static constexpr size_t kAudioLeave = 28;
    static constexpr uint32_t kColourBandBlockName = 0xA2901776;
    static constexpr uint32_t kModeWindow = 0x9686C23B;

    // The hero's photo camera (type 22 of its camera table).
    static constexpr uint32_t kPhotoCameraType = 22;
    static constexpr uint8_t kCameraTransition = 3;
    static constexpr uint32_t kCloseCameraPriority = 14;
    static constexpr uint32_t kCloseCameraLayer = 3;

    // Physics parameter raised while the photo mode runs.
    static constexpr float kPhotoPhysicValue = 0.9f;
    static constexpr uint32_t kHUDManagerFlag = 2;
    static constexpr uint32_t kContextualActionEntry = 13;

    // Time scale that stops the world while a shot shows.
    static constexpr GameObjHandle kTimeScaleOwner = 0xBEEFBEEF;
    static constexpr uint32_t kTimeScaleFlagsShot = 2;
    static constexpr uint32_t kTimeScaleFlagsQuickShot = 0;
    static constexpr float kTimeScaleHold = 3.1536e8f;
    static constexpr uint32_t kTimeScalePriority = 5;
    // A texture of any size is asked for.
    static constexpr uint16_t kAnySize = 0xFFFF;
    // Beyond this vertical share the look is too steep to give a heading.
    static constexpr float kPerchSteepLook = 0.95f;

    // The hero's full-body cue stopped when standby begins.
    static constexpr uint32_t kFullBodyCue = 0xB37092DC;

    // Messages.
    static constexpr uint32_t kMsgSetPhotoEnabled = 0xA9ABC627;
    static constexpr uint32_t kPhotoEnabledReceiver = 0xB63B9511;
    static constexpr uint32_t kMsgGetDataToSave = 0xCD8E0157;
    static constexpr uint32_t kMsgSetLoadedData = 0x43896F07;
    static constexpr uint32_t kMsgScreenshotDone = 154;
    static constexpr size_t kScreenshotFailedOffset = 4;
    static constexpr uint32_t kMsgCameraReady = 0x72581B10;
    static constexpr uint32_t kMsgLeave = 0xF1CF28D8;
    static constexpr uint32_t kMsgCameraInput = 0x0CD17EB6; // u8 on
    static constexpr uint32_t kMsgCameraClose = 0xB4D8ED53;
    static constexpr uint32_t kMsgWallIdleCamReset = 0x7C04B12E;
    static constexpr uint32_t kMsgWallIdleCamBlend = 0xD0DDE073; // f32
    static constexpr float kWallIdleCamBlend = 0.4f;
    // A save's end: completed by the file manager, or ended otherwise.
    static constexpr uint32_t kMsgSaveFinished = 0xC6F8D6B6;
    static constexpr uint32_t kMsgSaveDoneNoSave = 0x1B991ADD;
    static constexpr uint32_t kMsgSaveDone = 0x14990F7A;
    static constexpr uint32_t kMsgSaveDoneAutoSave = 0xC0A260D3;

    // Actions.
    static constexpr uint32_t kActionStopSequence = 0x4213F6B2;
    static constexpr uint32_t kActionStartWebRushSequence = 0x73281C35;
    static constexpr uint32_t kActionStartTimedSequence = 0xF9A705E2;
    static constexpr uint32_t kActionIgnoredA = 0xEA6D0C73;
    static constexpr uint32_t kActionIgnoredB = 0x69569D6A;

    // Action lists of the hero's arguments fired on review.
    static constexpr uint32_t kListSubjectsVisible = 43 * 4;
    static constexpr uint32_t kListChallengeMissed = 44 * 4;
    static constexpr uint32_t kListChallengeMet = 47 * 4;
    static constexpr uint32_t kListNoChallenge = 48 * 4;
    static constexpr uint32_t kPlayerContextNoFeedback = 1;

    // Picture flags.
    static constexpr uint8_t kPictureSized = 0x1;
    static constexpr uint8_t kPictureAllVisible = 0x2;
    static constexpr uint8_t kPictureFramed = 0x8;
    static constexpr uint8_t kPictureMeets = kPictureSized | kPictureAllVisible | kPictureFramed;

    // Picture files.
    static constexpr uint32_t kPictureFormat = 2;
    static constexpr uint32_t kRewardTextKind = 6;

    // Scripted sequences.
    static constexpr uint32_t kMaxGhosts = 50;
    static constexpr uint32_t kMaxShots = HUDPhotoTimedSequenceReview::kMaxSlots;
    static constexpr uint32_t kMaxColourBands = 8;
    static constexpr float kfCentringGaugeStart = 7.5f;
    static constexpr float kfCentredDistance = 0.25f;
    static constexpr float skfOffsetInterpoSpeedMax = 3.5f;
    static constexpr float skfOffsetInterpoSpeedMin = 2.0f;
    static constexpr float skfMaxInputLength = 3.5f;
    // To the hero as a rush sequence starts: a perched hero's perch point
    // is written into the PositionHelper given.
    static constexpr uint32_t kMsgSequenceStarting = 0xC221A9CB;
    static constexpr uint32_t kMsgDriftOnA = 0x0E302DEF;
    static constexpr uint32_t kMsgDriftOnB = 0xB4B420C6;
    static constexpr uint32_t kMsgTargetReached = 0x78378CD9; // WebRushGhost
    static constexpr uint32_t kMsgSequenceCameraUpdate = 0xABD2382C;
    // To the encounter-results manager: u8 outcome, then u32 0 at a rush start.
    static constexpr uint32_t kMsgSequenceResult = 0x602CABF9;
    static constexpr uint32_t kMsgSequenceStarted = 0x6805ED61;
    static constexpr uint8_t kResultRushFailed = 0;
    static constexpr uint8_t kResultTimedLeft = 1;
    // Colour words, red in the high byte.
    static constexpr uint32_t kColourGreen = 0x008000FF;
    static constexpr uint32_t kColourYellow = 0xFFFF00FF;
    static constexpr uint32_t kColourOrange = 0xFFA500FF;
    static constexpr uint32_t kColourRed = 0xFF0000FF;

    // A shot of the timed sequence: the image's buffer (freed on exit) and
    // the three words handed to the file manager.
    struct ShotImage {
        void* mpData = nullptr;
        uint32_t mauiWords[3] = {};
    };
    // An off-centre colour band: chosen once the hero is off centre longer
    // than its threshold.
    struct ColourBand {
        float mfThreshold;
        BXVector4 mColour;
    };
    using ShotTextures = HUDPhotoTimedSequenceReview::Pictures;

    // Payload of the save completion.
    struct SaveFinished_MsgData {
        uint32_t muiIndex;
        uint8_t mbError;
    };
    // Payload of the screenshot report.
    struct Screenshot_MsgData {
        uint32_t muiTexture;
        uint8_t mbFailed;
    };

    VantorPhoto();
    ~VantorPhoto() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t GetStateFlag() override;

    bool CheckPhoto1st(float dt);
    void SetPhotoEnabled(bool on);
    void ResetVantor();
    void CloseCamera();
    void SendFeedbackOnChallenge();

    // Judging the view while in standby.
    static constexpr uint32_t kMaxFrameSubjects = 100;
    static constexpr uint32_t kZonePoints = 8;
    static constexpr uint32_t kZoneOutlinePoints = 4;
    static constexpr uint32_t kZoneTriangles = 12;
    static constexpr float kfScreenCentre = 0.5f;
    static constexpr float kfMinFrameWidth = 0.025f;
    static constexpr float kfMinFrameHeight = 0.045f;
    static constexpr float kfMaxFramedWidth = 0.8f;
    static constexpr float kfMaxFramedHeight = 0.9f;
    static constexpr float kfPictureFramedSize = 0.3f;
    static constexpr float kfLensEpsilon = 1e-6f;
    static constexpr float kfFacingAngle = 1.57f;
    // A subject of this type counts only while its object is active.
    static constexpr uint8_t kSubjectKindActiveOnly = 2;
    // Told to a subject when it becomes fully visible, and when it no longer is.
    static constexpr uint32_t kMsgSubjectVisible = 0xB99EF4EF;
    static constexpr uint32_t kMsgSubjectHidden = 0x1F1FE3F3;

    using FrameSubjects = StaticArray<PhotoSubjectBaseData*, kMaxFrameSubjects>;
    using ZoneTriangles = PhotoSubjectZoneTriangle[kZoneTriangles];

    void AnalyzeFrame();
    // Takes the default lens's frame, field of view and projection.
    void InitCamera();
    // In reach, big enough, and (type 2) active.
    bool CheckIsSubjectFrameInsideScreen(const PhotoSubjectBaseData& subject) const;
    void WorldToScreen(const BXVector3& world, BXVector3& screen) const;
    void ScreenToWorld(float depth, const BXVector2& a, const BXVector2& b, PhotoSubjectBoxFrame& frame) const;
    void CheckChallenges();
    void CheckChallengeRules(PhotoChallengeData& challenge);
    void BuildChallengeFrame(PhotoChallengeData& challenge);
    void BuildPictureFrame();
    void CheckPictureFrame();
    void DrawPictureFrame();
    bool ReviewSubjectCheckGeneralOptions(const PhotoSubjectBaseData& subject, const PhotoChallengeRule& rule) const;
    bool ReviewSubjectCheckExtraOptions(const PhotoSubjectBaseData& subject, const PhotoChallengeRule& rule) const;
    static bool CompareSubjectFramePositions(const PhotoSubjectBaseData* a, const PhotoSubjectBaseData* b);
    // Fills the frame's sample points for a subject of that frame size; the
    // number of points.
    static uint32_t BuildSubjectVisibilityRaycastGrid(const PhotoSubjectBaseData& subject, PhotoSubjectBoxFrame& frame);
    // The triangles of a zone's lower and upper outlines (points 0-3 lower,
    // 4-7 upper), 12 for 4 outline points; none below 3. Their count.
    static uint32_t BuildSubjectVisibilityZoneTriangles(const BXVector3 (&points)[kZonePoints], uint32_t outline,
                                                        ZoneTriangles& out);
    // Whether a colour-key index lies in a rule's band for a subject type.
    static bool IsInColourKeyBand(uint32_t type, uint32_t band, float index);

    const FrameSubjects& GetFrameSubjects() const { return mFrameSubjects; }
    uint32_t GetFullyVisibleCount() const { return muiFullyVisibleCount; }
    uint32_t GetBestScore() const { return muiBestScore; }
    const PhotoChallengeData* GetBestChallenge() const { return mpBestChallenge; }
    const float* GetPictureFrame() const { return mafPictureFrame; }
    uint8_t GetPictureFlags() const { return mucPictureFlags; }
    static inline BXVector3 svCameraLensPos;

    // What the hero and tests read back.
    bool IsPhotoEnabled() const { return mbPhotoEnabled; }
    uint32_t GetPhotoCounter() const { return muiPhotoCounter; }
    bool IsFreePhotoMode() const { return mbIsFreePhotoMode; }
    bool IsSaveInProgress() const { return mbSaveInProgress; }
    bool IsCameraReady() const { return mbCameraReady; }
    uint32_t GetPictureTexture() const { return mhPictureTexture; }
    uint32_t GetBusyFlagHandle() const { return muiBusyFlagHandle; }
    GameObjHandle GetCameraHandle() const { return mhCameraHandle; }
    VantorModule* GetInterruptedModule() const { return mpInterruptedModule; }
    PhotoHUDManager& GetPhotoHUD() { return mPhotoHUD; }
    void SetPictureFlags(uint8_t flags) { mucPictureFlags = flags; }
    void SetBestChallenge(PhotoChallengeData* challenge) { mpBestChallenge = challenge; }

    // Scripted sequences.
    void HandlePhotoStartWRSequence(const BaseArgs* args);
    void StartTimedSequence(const BaseArgs* args);
    // A shot the timed sequence captured, its buffer from AllocUtil (tag 1)
    // and owned from now on; refused once the set is full.
    bool AddTimedSequenceShot(uint32_t texture, const ShotImage& image);
    void UpdateWebRushLookTarget();
    void UpdateTimedSequenceCamera(float dt);
    void UpdateStagedWebRushHUD(float dt, bool centred, float dist);
    // The point the camera looks at: 50 units beyond b on the line from a
    // (straight along z when they meet).
    static BXVector3 LookTargetBeyond(const BXVector3& a, const BXVector3& b);
    // The drift offset aimed at: the hero's heading on the screen at length
    // 3, turned by 5 to 15 degrees by a 15-bit draw, the other way when
    // negated.
    static BXVector2 DriftTargetFor(const BXVector2& heading, uint32_t draw, bool negate);
    // Seconds to the next drift for a 15-bit draw: 2 to 4.
    static float DriftDelayFor(uint32_t draw);
    // The gauge indicator's colour for a gauge value.
    static BXVector4 IndicatorColour(float gauge);
    // The band of the largest threshold below the off-centre time; null
    // when none is.
    const ColourBand* ChooseColourBand(float offCentreTime) const;

    uint32_t GetGhostCount() const { return mGhosts.GetCount(); }
    uint32_t GetGhostIndex() const { return mGhostIndex; }
    const PositionHelper& GetSequenceStartPoint() const { return mSequenceStartPoint; }
    float GetCentringGauge() const { return mfCentringGauge; }
    void SetCentringGauge(float gauge) { mfCentringGauge = gauge; }
    float GetOffCentreTime() const { return mfOffCentreTime; }
    bool IsSequenceFailed() const { return mbSequenceFailed; }
    bool IsSequenceComplete() const { return mbSequenceComplete; }
    const BXVector3& GetLookTarget() const { return mLookTarget; }
    const BXVector2& GetDriftTarget() const { return mDriftTarget; }
    float GetDriftTimer() const { return mfDriftTimer; }
    bool IsDriftOn() const { return mbDriftOn; }
    uint32_t GetShotsRequired() const { return muiShotsRequired; }
    uint32_t GetShotsTaken() const { return mucShotsTaken; }
    uint32_t GetSaveIndex() const { return muiSaveIndex; }
    const ShotTextures& GetShotTextures() const { return mShotTextures; }

private:
    void EnterStandby(uint32_t previous);
    void UpdateStandby(float dt);
    void EnterShot(uint32_t previous);
    void UpdateShot(float dt);
    void ExitShot(uint32_t next);
    void EnterQuickShot(uint32_t previous);
    void UpdateQuickShot(float dt);
    void ExitQuickShot(uint32_t next);
    void EnterSingleFeedback(uint32_t previous);
    void UpdateSingleFeedback(float dt);
    void EnterReview(uint32_t previous);
    void UpdateReview(float dt);
    void ExitReview(uint32_t next);
    // The scripted sequences.
    void EnterTimedSequence(uint32_t previous);
    void ExitTimedSequence(uint32_t next);
    void EnterTimedSequenceReview(uint32_t previous);
    void UpdateTimedSequenceReview(float dt);
    void ExitTimedSequenceReview(uint32_t next);
    void EnterStagedWebRush(uint32_t previous);
    void UpdateStagedWebRush(float dt);
    void ExitStagedWebRush(uint32_t next);
    void LoadColourBands();
    void TargetReached(const WebRushGhost& reached);
    void StartDrift();
    void SaveSequenceShot(uint32_t shot);
    void SequenceSaveFinished(const SaveFinished_MsgData& result);
    void ReleaseSequenceShots();
    void PostSequenceResult(uint8_t result) const;
    void StartRushTo(const WebRushGhost& ghost, bool restart);
    bool IsSequenceModule() const;

    void StartShot(uint32_t flags);
    void Leave();
    void FaceLens() const;
    void SaveEnded();
    void SaveFinished(const SaveFinished_MsgData& result);
    void CloseFeedbackScreen();
    void ReleasePicture();
    void KeepOrReleasePicture();
    void AddToAlbum(uint32_t index) const;
    void ReleaseBusyFlag();
    void EmptySequenceSlot();
    void TriggerSound(size_t offset) const;
    bool IsMainModuleType(const VantorModule* module, uint32_t type) const;
    bool PictureMeetsChallenge() const;
    // Judging helpers.
    void ComputeSubjectFrameFromBBoxes(PhotoSubjectBaseData& subject) const;
    void ComputeSubjectFrameFromZones(PhotoSubjectBaseData& subject) const;
    void FrameFromPoints(const BXVector3* points, uint32_t count, PhotoSubjectBaseData& subject) const;
    bool BoxCorners(const PhotoSubjectBaseData& subject, uint8_t part, BXVector3 (&corners)[kZonePoints],
                    BXMatrix4* transform, BXVector3* halfExtents) const;
    uint32_t ZonePoints(GameObjHandle zone, BXVector3 (&points)[kZonePoints]) const;
    bool BuildSubjectVisibilityBBoxFrame(const PhotoSubjectBaseData& subject, PhotoSubjectBoxFrame& frame) const;
    bool BuildSubjectVisibilityZoneFrame(GameObjHandle zone, PhotoSubjectBoxFrame& frame,
                                         ZoneTriangles& triangles, uint32_t& triangleCount) const;
    void AdjustVisibilityBBoxRaycastPoint(const PhotoSubjectBoxFrame& frame, BXVector3& point) const;
    void AdjustVisibilityZoneRaycastPoint(const ZoneTriangles& triangles, uint32_t count, BXVector3& point) const;
    float FrameVisibility(const PhotoSubjectBaseData& subject, const PhotoSubjectBoxFrame& frame, bool box) const;
    float ComputeSubjectVisibility(const PhotoSubjectBaseData& subject);
    void JudgeSubject(PhotoSubjectBaseData& subject);
    uint32_t MatchesOfRule(const PhotoSubjectBaseData& subject, const PhotoChallengeRule& rule) const;
    void BuildRuleFrame(PhotoChallengeData& challenge, const PhotoChallengeRule& rule, const FrameSubjects& list,
                        float (&frame)[4]);
    float DistanceFromPhotoLens(const PhotoSubjectBaseData& subject) const;
    bool AskBool(GameObjHandle subject, uint32_t id) const;
    uint32_t AskWord(GameObjHandle subject, uint32_t id, uint32_t preset) const;
    void AllowSleep(bool allow) const;

    uint32_t muiStartState = kNoState;
    VantorModule* mpInterruptedModule = nullptr;
    bool mbIsFreePhotoMode = false;
    uint32_t muiInputMaskHandle = kNoHandle;
    uint32_t muiHUDFlagHandle = kNoHandle;
    uint32_t muiBusyFlagHandle = kNoHandle;
    PhotoHUDManager mPhotoHUD;
    uint32_t mhPictureTexture = kNoHandle;
    // A picture the file manager still saves from after the module left.
    uint32_t mhSavingTexture = kNoHandle;
    bool mbScreenClosed = false;
    bool mbCaptureDone = false;
    bool mbCaptureAborted = false;
    bool mbSaveInProgress = false;
    GameObjHandle mhCameraHandle = kNoGameObjHandle;
    GameObjHandle mhLensHandle = kNoGameObjHandle;
    GameObjHandle mhPhotoLensHandle = kNoGameObjHandle;
    BXVector3 mPhotoLensPos;
    bool mbCameraReady = false;
    bool mbPhotoEnabled = true;
    uint32_t muiPhotoCounter = 0;
    const BaseArgs* mpAudioBlock = nullptr;
    const BaseArgs* mpColourBands = nullptr;
    HUD mModeHUD;
    PhotoChallengeData* mpBestChallenge = nullptr;
    uint8_t mucPictureFlags = 0;

    // Judging: the subjects in frame, the best challenge and its frame, and
    // the camera as InitCamera saw it.
    FrameSubjects mFrameSubjects;
    uint32_t muiFullyVisibleCount = 0;
    uint32_t muiBestScore = 0;
    float mafPictureFrame[4] = {};
    BXMatrix4 mProjection;
    BXMatrix4 mInverseView;
    BXMatrix4 mLensMatrix;
    float mfLensFOV = 0.0f;
    float mfLensAspect = 1.0f;
    PhotoSubjectBoxFrame mScratchFrame;
    // While a challenge frame is built: one rule's matching subjects, and
    // the centre distance of the single subject found so far.
    FrameSubjects mRuleSubjects;
    float mfSingleSubjectDistance = 0.0f;

    // Scripted sequences.
    StaticArray<WebRushGhost, kMaxGhosts> mGhosts;
    uint32_t mGhostIndex = 0;
    bool mbLookAtHero = false;
    float mfSequenceTimeScale = 1.0f;
    float mfCentringGauge = kfCentringGaugeStart;
    float mfOffCentreTime = 0.0f;
    bool mbSequenceFailed = false;
    BXVector3 mLookTarget;
    BXVector3 mPrevLookTarget;
    float mfLookBlend = 0.0f;
    BXVector2 mDriftTarget;
    BXVector2 mDrift;
    BXVector2 mLookOffset;
    float mfDriftTimer = 0.0f;
    bool mbDriftOn = false;
    StaticArray<ColourBand, kMaxColourBands> mColourBands;
    uint32_t muiShotsRequired = 0;
    uint8_t mucShotsTaken = 0;
    bool mbSequenceComplete = false;
    uint32_t muiSaveIndex = 0;
    ShotTextures mShotTextures;
    StaticArray<ShotImage, kMaxShots> mShotImages;
    PositionHelper mSequenceStartPoint;
};
