// Timed volume changes by category and prioritised sound statuses (a game
// state that asks for a mix mode). Each frame the manager advances every
// volume modifier along its fade curve and multiplies the modifiers of a
// category into that category's factor. The data lives in static members so
// any game code reaches it without a handle; the level object runs the
// update.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Util/PriorityHelper.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

struct SoundStatusData {
    static constexpr uint8_t kDefaultMixMode = 1;

    uint8_t mucMixMode = kDefaultMixMode;
    float mfFirst = 0.3f;
    float mfSecond = 1.0f;
    uint32_t muiLast = 0;
};

class VolumeManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxModifiers = 30;
    static constexpr uint32_t kMaxSoundStatuses = 10;
    static constexpr uint32_t kMaxCategoriesToPlay = 5;
    static constexpr uint32_t kMixSnapshotCount = 30;
    static constexpr uint32_t kNoCategory = 0xFFFFFFFFu;
    static constexpr uint32_t kNoStatus = 0xFFFFFFFFu;
    static constexpr float kLevelBeginTime = 2.0f;

    struct VolumeModifier {
        static constexpr uint32_t kCurveExponential = 0;
        static constexpr uint32_t kFlagRelease = 0x1;
        static constexpr uint32_t kFlagFinished = 0x2;

        uint32_t muiWord0 = 0;
        uint32_t muiCategory = 0;
        float mfStart = 0.0f;
        float mfTarget = 0.0f;
        float mfCurrent = 0.0f;
        float mfDuration = 0.0f;
        uint32_t muiWord6 = 0;
        float mfElapsed = 0.0f;
        uint32_t muiCurve = kCurveExponential;
        uint32_t muiFlags = 0;
    };
    struct MixSnapshotMod {
        uint32_t muiWords[3];
    };

    explicit VolumeManager(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    static void StartLevel();
    // Any logic object's answer to the start of a sound cue.
    static void HandleCueStart();
    static void Update(float dt);
    static void RemoveSoundStatus(uint32_t handle);
    static void TryRemoveSoundStatus(uint32_t& handle);
    // The exponential fade: 2^(6 (u - 1)), 0 far below.
    static float ExponentialCurve(float u);
    // The factor of the category after the last update; 1.0 when no
    // modifier scaled it.
    static float GetCategoryFactor(uint32_t category);

    static inline StaticArray<VolumeModifier, kMaxModifiers> mModifiers;
    static inline PriorityHelper<SoundStatusData, kMaxSoundStatuses> smSoundPriorityData;
    static inline uint32_t smphCategoryToPlay[kMaxCategoriesToPlay] = {kNoCategory, kNoCategory, kNoCategory,
                                                                       kNoCategory, kNoCategory};
    static inline uint32_t smuiCategoryCount = 0;
    static inline MixSnapshotMod smMixSnapshotMod[kMixSnapshotCount];
    static inline uint8_t smbLevelBegin = 0;
    static inline float smfLevelBeginTime = kLevelBeginTime;
    static inline float smfUserSFXVolume = 1.0f;
    static inline float smfUserMusicVolume = 1.0f;
    static inline uint16_t smuiID = 0;
    static inline uint32_t smuiNextBlockIndex = 0;

private:
    enum State_e : uint32_t { STATE_UPDATE = 0, STATE_COUNT = 1 };

    struct CategoryFactor {
        uint32_t muiCategory;
        float mfFactor;
    };

    void UpdateState(float dt);
    static void CountDownLevelBegin(float dt);
    static uint8_t TopMixMode();
    static void ClearCategories();
    static float AdvanceModifier(VolumeModifier& modifier, float dt);

    // The factors of the last update, one per category a modifier scaled.
    static inline StaticArray<CategoryFactor, kMaxModifiers> smFactors;
};

BaseObject* GLInstanciateVolumeManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
