// A cutscene (type 11): the objects that take part with their animation and
// attachment, the audio cues, and the animation data cut into time chunks.
// Who takes part is resident; the chunk table, chunk 0 and the per-object
// skip blocks are discardable data; later chunks are read and dropped one
// by one through the loader's refresh as the player requests and releases
// them.
//
//   cutscene->RequestChunk(j);     // count raised; the loader reads it
//   if (const void* keys = cutscene->GetAnimData(object, key, &size)) ...
//   cutscene->RemoveChunk(j);      // count back to 0; the loader frees it
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Animation/CutsceneSoundtrackParams.h"
#include "Engine/Resources/CMCutSceneSndEventInfos.h"
#include "Engine/Resources/RZCutSceneChunk.h"
#include "Engine/Resources/RZCutSceneObj.h"
#include "Engine/Resources/RZResourceDiscardable.h"

class ANCutScene;
class ANCutSceneSoundtrack2;
class BUStream;

class RZCutScene : public RZResourceDiscardable {
    BU_DECLARE_POOL(RZCutScene, 16)

public:
    // Cutscene flags.
    static constexpr uint32_t kFlagLoaderHoldsFirst = 0x1;
    static constexpr uint32_t kFlagResolvedOnce = 0x2;
    static constexpr unsigned int kMaxGameLogicSoundtracks = 4;
    // Data of this version and later carries the per-object skip blocks.
    static constexpr unsigned int kSkipBlocksVersion = 3;
    static constexpr unsigned int kChunkAlign = 16;
    // The chunk type of an object's key-frame block in a streamed chunk.
    static constexpr unsigned int kAnimChunkType = 1201;
    // Sub-chunks of an audio chunk: a streamed sound event, and a block of
    // its streamed audio.
    static constexpr unsigned int kAudioEventChunkType = 1007;
    static constexpr unsigned int kAudioBlockChunkType = 2152;

    using Block = RZCutSceneChunk::Slot;

    explicit RZCutScene(unsigned int nameCRC);
    ~RZCutScene() override;

    // Header sub-chunk (duration, objects, per-track values, cues), then the
    // objects sub-chunk. A part that does not fit leaves the cutscene empty.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;
    void ResolveCRC(unsigned int package) override;
    void UnresolveCRC() override;
    // Chunk table, skip blocks (version 3 on) and chunk 0, which the loader
    // then holds. False, keeping nothing, for data that does not fit.
    bool LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int offset) override;
    int UnloadDiscardableData() override;
    void RefreshData(STIOStream& stream, unsigned int base) override;
    // The refresh on any stream: chunks nobody wants are freed, wanted
    // chunks not in memory are read.
    void RefreshChunks(BUStream& stream, unsigned int base);
    // Reads chunk j at base + its offset. A chunk whose data does not fit
    // ends loaded with no blocks, so a player is not held up by it.
    void LoadChunk(unsigned int j, BUStream& stream, unsigned int base);

    // Object's block of key chunk key when that chunk is loaded, else null;
    // null for a key or object out of range.
    const void* GetAnimData(unsigned int object, unsigned int key, uint32_t* size) const;
    void RequestChunk(unsigned int j);
    void RemoveChunk(unsigned int j);
    void PreloadFirstChunk();

    void SetGameLogicSoundtracksParams(unsigned int count, const CutsceneSoundtrackParams* params);
    // The soundtracks (the resource's tracks and four for game code), once;
    // game code's sounds are queued at time 0.
    void InitSoundtracks(bool deviceMemory);
    // The cues not carried in the streamed audio, queued on their tracks.
    void TriggerStaticCues();
    // One audio chunk's sub-chunks: streamed sound events and blocks of
    // their audio. Sub-chunks that do not fit, name a track or cue out of
    // range, or are for other languages are passed over.
    void LoadAudioChunks(BUStream& stream, const LDChunk& chunk);
    void FreeAudioData();
    void RemoveCutsceneOwner(const ANCutScene* owner);
    void FreeDiscardableData();

    float GetDuration() const { return mfDuration; }
    float GetStreamedEnd() const { return mfStreamedEnd; }
    float GetLookAhead() const { return mfLookAhead; }
    uint32_t GetObjectCount() const { return muiObjectCount; }
    const RZCutSceneObj* GetObjects() const { return mpObjects; }
    uint32_t GetChunkCount() const { return muiChunkCount; }
    RZCutSceneChunk* GetChunks() const { return mpChunks; }
    uint32_t GetKeyChunkCount() const { return muiKeyChunkCount; }
    const uint32_t* GetKeyChunks() const { return mpKeyChunks; }
    // The object's final key-frame block (skip data), empty before version 3.
    Block GetSkipData(unsigned int object) const;
    uint32_t GetCutsceneFlags() const { return muiCutsceneFlags; }
    uint32_t GetLanguageAtLoad() const { return muiLanguageAtLoad; }
    uint32_t GetCueCount() const { return muiCueCount; }
    const CMCutSceneSndEventInfos* GetCues() const { return mpCues; }
    const uint32_t* GetTrackValues() const { return mpTrackValues; }
    uint32_t GetSoundtrackCount() const { return muiSoundtrackCount; }
    uint32_t GetActiveSoundtrackCount() const { return muiActiveSoundtrackCount; }
    // Soundtrack i below the active count, else null.
    ANCutSceneSoundtrack2* GetSoundtrack(unsigned int i) const;
    uint32_t GetGameLogicSoundtrackCount() const { return muiGameLogicCount; }
    const CutsceneSoundtrackParams& GetGameLogicSoundtrack(unsigned int i) const { return maGameLogicParams[i]; }
    ANCutScene* GetOwner() const { return mpOwner; }
    void SetOwner(ANCutScene* owner) { mpOwner = owner; }
    // The word after the cue count: when not 0 a second player is refused.
    uint32_t GetExclusive() const { return muiExclusive; }

private:
    bool LoadHeader(LDChunk& sub, BUStream& stream);
    bool LoadObjects(LDChunk& sub, BUStream& stream);
    void NumberOwnTracks();
    bool LoadChunkTable(LDChunk& record, BUStream& stream, uint32_t count);
    bool LoadBlocks(LDChunk& record, BUStream& stream, Block* blocks);
    static bool ReadBlock(const LDChunk& sub, BUStream& stream, Block& block);
    bool LoadFirstChunk(LDChunk& record, BUStream& stream, unsigned int base);
    bool ReadAnimChunk(RZCutSceneChunk& chunk, const LDChunk& first, BUStream& stream);
    void FreeChunkBlocks(RZCutSceneChunk& chunk);
    void QueueRefresh();
    void ResolveBone(RZCutSceneObj& object) const;
    static GameObjHandle FindObject(uint32_t nameCRC);
    static GameObjHandle FindObjectByHandle(GameObjHandle handle);
    uint32_t PackageLanguageMask() const;
    void LoadAudioEvent(BUStream& stream, const LDChunk& sub, uint32_t track, uint16_t version);
    void LoadAudioBlock(BUStream& stream, const LDChunk& sub, uint32_t track);

    float mfDuration = 0.0f;
    float mfStreamedEnd = 0.0f;
    float mfLookAhead = 0.0f;
    uint32_t muiObjectCount = 0;
    uint32_t muiActiveSoundtrackCount = 0;
    uint32_t muiChunkCount = 0;
    uint32_t muiKeyChunkCount = 0;
    uint32_t* mpKeyChunks = nullptr;
    RZCutSceneChunk* mpChunks = nullptr;
    // Every chunk's object slots, one array.
    Block* mpSlots = nullptr;
    // Objects the discardable data was read for (slots and skip blocks).
    uint32_t muiDataObjects = 0;
    Block* mpSkipBlocks = nullptr;
    uint32_t muiCutsceneFlags = 0;
    RZCutSceneObj* mpObjects = nullptr;
    uint32_t muiLanguageAtLoad = 0;
    uint32_t muiCueCount = 0;
    uint32_t muiExclusive = 0;
    CMCutSceneSndEventInfos* mpCues = nullptr;
    uint32_t* mpTrackValues = nullptr;
    uint32_t muiSoundtrackCount = 0;
    uint32_t muiGameLogicCount = 0;
    CutsceneSoundtrackParams maGameLogicParams[kMaxGameLogicSoundtracks];
    // T + 4 of each once made; a track's event and start as the last 1007
    // sub-chunk set them.
    ANCutSceneSoundtrack2* mpSoundtracks = nullptr;
    uint32_t* mpTrackEvents = nullptr;
    uint32_t* mpTrackStarts = nullptr;
    ANCutScene* mpOwner = nullptr;
};
