// Stand-in: the engine-API slots and game-flow services the utility logic
// objects call (GLAPIInput, CheckpointUtil::Reset, GameManager::SetCheckpointSectionIndex,
// LevelManager::ActivateLevel), until those families and the game-flow
// classes land. The game-flow requests are recorded for the caller to read
// back.
#pragma once

#include <cstdint>

class INInputMgrBase;

class UtilityAPIStandIn {
public:
    // The logic input's value, 0 when the mask is not applied.
    static float InputGetInput(uint32_t input, uint32_t mask);
    // True when the input is non-zero now and was zero in the last frame.
    static bool InputIsInputDown(uint32_t input, uint32_t mask);
    // Test seam: input read from this manager instead of the engine's.
    static void SetInputForTest(const INInputMgrBase* input) { spInputForTest = input; }

    // A level activation with the checkpoint it starts from.
    struct LevelRequest {
        uint32_t muiLevel;
        uint32_t muiSection;
        uint32_t muiCheckpoint;
    };
    static void ActivateLevelAtCheckpoint(const LevelRequest& request);
    static uint32_t GetLevelRequestCount() { return suiLevelRequests; }
    static const LevelRequest& GetLastLevelRequest() { return sLastLevelRequest; }
    static void ResetForTest();

private:
    static const INInputMgrBase* Input();

    static inline const INInputMgrBase* spInputForTest = nullptr;
    static inline uint32_t suiLevelRequests = 0;
    static inline LevelRequest sLastLevelRequest{};
};
