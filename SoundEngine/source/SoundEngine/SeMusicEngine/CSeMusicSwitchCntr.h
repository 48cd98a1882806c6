// The music switch container: picks the music that plays from the value of
// a switch group or state group, with a default value for values without
// music, and says whether music that is already right simply goes on when
// the value changes. Its contexts follow the group and move between the
// pieces of music by the container's transition rules.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSePreparationAware.h"
#include "SoundEngine/SeAudiolib/CSeSwitchAware.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTransAware.h"

class CSeMusicSwitchCtx;

// One switch value and the child music it leads to.
struct SeMusicSwitchAssoc {
    SeUniqueID switchID;
    SeUniqueID nodeID;
};

class CSeMusicSwitchCntr : public CSeMusicTransAware, public CSePreparationAware {
public:
    // Bytes of an association pair in a bank item.
    static constexpr uint32_t kAssocRecordSize = 8;
    static constexpr uint32_t kAssocsGrowBy = 8;
    // Children a container holds at most.
    static constexpr uint32_t kMaxChildren = 0xFFFF;

    using SwitchNodeAssoc = CSeArray<SeMusicSwitchAssoc, kAssocsGrowBy>;

    static CSeMusicSwitchCntr* Create(SeUniqueID in_ulID);
    explicit CSeMusicSwitchCntr(SeUniqueID id) : CSeMusicTransAware(id) {}
    ~CSeMusicSwitchCntr() override;

    uint8_t NodeCategory() const override { return SeNodeCategory_MusicSwitchCntr; }
    SERESULT Play(const SePBIParams& params) override;
    // Seeking is refused; everything else as for every music node.
    SERESULT ExecuteAction(const ActionParams& params) override;
    SERESULT PrepareData() override;
    void UnPrepareData() override;
    SERESULT CanAddChild(CSeParameterNodeBase* child) override;
    CSeMatrixAwareCtx* CreateContext(CSeMatrixAwareCtx* in_pParentCtx, CSeRegisteredObj* gameObj,
                                     UserParams& userParams) override;
    SERESULT ModifyActiveState(SeUniqueID in_switchID, bool in_bSupported) override;

    // The music node part, the rules, then the group and the table, which
    // replaces the one held; the result is the rules'.
    SERESULT SetInitialValues(const uint8_t* in_pData, uint32_t in_ulDataSize);
    // Replaces the table; a later pair of the same switch wins. Without
    // memory the pairs entered so far stay and SE_Fail is returned.
    SERESULT SetSwitchAssocs(uint32_t in_uNumAssocs, const SeMusicSwitchAssoc* in_pAssocs);
    // The node of the switch, else of the default switch; else node 0
    // (silence) and SE_InvalidSwitchType.
    SERESULT GetSwitchNode(SeUniqueID in_switchID, SeUniqueID& out_nodeID) const;

    const SwitchNodeAssoc& Assocs() const { return m_arSwitchNode; }

    SeUniqueID m_ulGroupID = 0;
    SeUniqueID m_ulDefaultSwitch = 0;
    SeGroupType m_eGroupType = SeGroupType_Switch;
    bool m_bIsContinuePlayback = true;

private:
    // A switch context with a reference for the caller, initialised; none on failure.
    CSeMusicSwitchCtx* NewContext(CSeMatrixAwareCtx* in_pParentCtx, CSeRegisteredObj* gameObj, UserParams& userParams);
    const SeMusicSwitchAssoc* FindAssoc(SeUniqueID switchID) const;
    // Releases the children of the first count entries whose switch is prepared.
    void UnPrepareAssocs(const CSePreparedContent& content, uint32_t count);

    SwitchNodeAssoc m_arSwitchNode;
};
