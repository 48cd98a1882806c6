// The switch container: each play starts the children of the package that
// belongs to the current value of a switch group (per game object) or a
// state group; several may play at once. Per child the bank decides
// whether it plays only on the first play of a value and what happens to
// it when the value changes. In continuous mode the container remembers
// every play in progress and, when the value changes for its game object,
// stops or lets finish the old value's children and starts the new ones.
// With game-sync preparation only the prepared values' children are
// prepared.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeMultiPlayNode.h"
#include "SoundEngine/SeAudiolib/CSePreparationAware.h"
#include "SoundEngine/SeAudiolib/CSeSwitchAware.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SePlayHistory.h"

class CSeBodyReader;

enum SeOnSwitchMode : uint8_t {
    SeOnSwitchMode_PlayToEnd = 0,
    SeOnSwitchMode_Stop = 1,
};

// What a child does around switch changes.
struct SeSwitchNodeParams {
    SeTimeMs FadeOutTime;
    SeTimeMs FadeInTime;
    uint8_t eOnSwitchMode;
    bool bIsFirstOnly;
    bool bContinuePlayback;
};

// The child ids of one switch value, in bank order.
struct CSeSwitchPackage {
    static constexpr uint32_t kIDsGrowBy = 1;
    CSeArray<SeUniqueID, kIDsGrowBy> m_list;
};

class CSeSwitchCntr : public CSeMultiPlayNode, public CSeSwitchAware, public CSePreparationAware {
public:
    static constexpr uint8_t kCategorySwitchCntr = 4;
    // Every list grows one entry at a time beyond what the bank reserved.
    static constexpr uint32_t kListGrowBy = 1;

    struct SwitchEntry {
        SeUniqueID switchID;
        CSeSwitchPackage* pPackage;
    };
    struct ParamEntry {
        SeUniqueID childID;
        SeSwitchNodeParams params;
    };
    // A play in progress of a continuous container.
    struct SwitchContPlaybackItem {
        UserParams UserParameters;
        CSeRegisteredObj* GameObject;
        PlayHistory PlayHist;
        SePlaybackState ePlaybackState;
    };

    // Indexed in the audio-node table; null without memory.
    static CSeSwitchCntr* Create(SeUniqueID id);
    explicit CSeSwitchCntr(SeUniqueID id) : CSeMultiPlayNode(id) {}
    ~CSeSwitchCntr() override;

    // The item body: id, node parameter block, group, default, continuous
    // flag, child ids, packages and the children's parameters.
    SERESULT SetInitialValues(const uint8_t* data, uint32_t size);
    // SE_InvalidSwitchType for an id already in the package.
    static SERESULT AddNodeInSwitch(CSeSwitchPackage& package, SeUniqueID childID);

    uint8_t NodeCategory() const override { return kCategorySwitchCntr; }
    void OnPreRelease() override;
    void RemoveChild(CSeParameterNodeBase* child) override;
    SERESULT Play(const SePBIParams& params) override;
    SERESULT ExecuteAction(const ActionParams& params) override;
    SERESULT ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions) override;
    SERESULT PrepareData() override;
    void UnPrepareData() override;
    bool IsContinuousPlayback() const override { return m_bIsContinuousValidation; }
    SERESULT ModifyActiveState(SeUniqueID gameSyncID, bool isActive) override;
    // The group's value changed for the object (all when null).
    void SetSwitch(SeUniqueID switchID, CSeRegisteredObj* gameObj) override;

    SERESULT PerformSwitchChangeContPerObject(SeUniqueID switchID, CSeRegisteredObj* gameObj);
    SERESULT StopPrevious(const CSeSwitchPackage* previous, const CSeSwitchPackage* next, CSeRegisteredObj* gameObj);
    // Forgets the plays of the object (all when null) and playing id (any when 0).
    void StopContSwitchInst(CSeRegisteredObj* gameObj, SePlayingID playingID);

    CSeSwitchPackage* FindPackage(SeUniqueID switchID) const;
    // The child's parameters, the defaults when it has none.
    SeSwitchNodeParams GetParams(SeUniqueID childID) const;
    uint32_t NumContPlaybackItems() const { return m_listSwitchContPlayback.Length(); }
    const SwitchContPlaybackItem& ContPlaybackItem(uint32_t index) const { return m_listSwitchContPlayback[index]; }

    SeGroupType m_eGroupType = SeGroupType_Switch;
    SeUniqueID m_ulGroupID = 0;
    SeUniqueID m_ulDefaultSwitch = 0;
    CSeArray<SwitchEntry, kListGrowBy> m_SwitchList;
    CSeArray<ParamEntry, kListGrowBy> m_listParameters;
    CSeArray<SwitchContPlaybackItem, kListGrowBy> m_listSwitchContPlayback;

private:
    void Term();
    SERESULT ReadSwitches(CSeBodyReader& reader);
    SERESULT ReadParameters(CSeBodyReader& reader);
    SERESULT SetParams(SeUniqueID childID, const SeSwitchNodeParams& params);
    SERESULT AddContPlaybackItem(const SePBIParams& params);
    // Gives back what an item holds.
    void FreeContPlaybackItem(SwitchContPlaybackItem& item);
    // Marks the matching items paused or playing.
    void SetPlaybackState(CSeRegisteredObj* gameObj, SePlayingID playingID, SePlaybackState state);
    void MarkItems(const ActionParams& params);
    // The play of a package's children; false when it counts as a first play.
    bool UpdateHistory(CSeRegisteredObj* gameObj, SeUniqueID switchID);
    SERESULT PlayPackage(const CSeSwitchPackage& package, const SePBIParams& params, bool firstPlay,
                         SafeContinuationList& guard, bool& started);
    // Starts the next package's children for the item; result takes each
    // child's answer.
    void StartNextPackage(const SwitchContPlaybackItem& item, const CSeSwitchPackage* previous,
                          const CSeSwitchPackage& next, SERESULT& result);
    // Prepares the children of a package; on a failure those done are undone.
    static SERESULT PreparePackage(const CSeSwitchPackage& package);
    static void UnPreparePackage(const CSeSwitchPackage& package);
    static bool IsPrepared(const CSePreparedContent& content, SeUniqueID switchID);
};
