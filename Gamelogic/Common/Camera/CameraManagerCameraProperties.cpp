/*
 * Keeps a property record per lens and carries out the requests that set, clear, restore or read
 * its values. A request enters through HandleMessageWhenActive, gets its record from
 * GetLenseProperties and, if it changes something to be blended, wakes the updating state;
 * UpdateActive then steps the records until none reports movement and the module falls quiet. The
 * records fill mapLenses from the front without gaps, an order RemoveLens preserves, and this
 * module owns them. Their starting values depend on whether the constructor found the lens
 * defaults block.
 */
#include "Gamelogic/Common/Camera/CameraManagerCameraProperties.h"

#include <new>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/Common/Camera/CamProperties.h"
#include "Gamelogic/Common/Camera/CamPropertyGetValue.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CamPropertySetData.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr unsigned short kRecordTag = 11;

} // namespace

// Only the updating state is given a step function here. Both early returns leave mppDefaults
// null, and that null is what later sends GetDefaultFOV and GetLenseProperties to the lens's own
// values.
CameraManagerCameraProperties::CameraManagerCameraProperties() : BaseModule(kStateCount)
{
    SetStateFn(kStateUpdating, static_cast<StepFn>(&CameraManagerCameraProperties::UpdateActive), nullptr, nullptr,
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    if (gpAPIResource == nullptr)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kLensDefaultsName);
    if (resource == kNoResourceHandle)
        return;
    GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    mppDefaults = block != nullptr ? &block->mpData : nullptr;
}

CameraManagerCameraProperties::~CameraManagerCameraProperties()
{
    // The records were built with placement new in AllocUtil memory, so the destructor has to be
    // called by hand before the memory goes back under the tag it was taken with.
    for (CamProperties*& record : mapLenses) {
        if (record == nullptr)
            continue;
        record->~CamProperties();
        AllocUtil::MemFree(record, kRecordTag);
        record = nullptr;
    }
}

const BaseArgs* CameraManagerCameraProperties::GetDefaults() const
{
    // Two things can be missing, the block itself or the data it points to, and callers see null
    // for both.
    return mppDefaults != nullptr ? *mppDefaults : nullptr;
}

GameObjHandle CameraManagerCameraProperties::FindMainLens()
{
    return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_CAMERA, kMainLensName);
}

// Without the defaults block the main lens's own field of view stands in.
float CameraManagerCameraProperties::GetDefaultFOV() const
{
    const BaseArgs* defaults = GetDefaults();
    if (defaults == nullptr)
        return CamProperties::GetValue(FindMainLens(), CAMPROPERTY_FOV);
    // The block holds degrees, so 60 comes back as about 1.047; the lens's own value above is
    // returned unconverted.
    return defaults->ReadField<float>(kDefaultFov, 0.0f) * skfDegToRad;
}

// A new record starts from the defaults or, without them, from the lens's
// own values.
CamProperties* CameraManagerCameraProperties::GetLenseProperties(GameObjHandle lens)
{
    // The whole table is searched for the lens before a free place is used, so a lens never gets a
    // second record.
    CamProperties** free = nullptr;
    for (CamProperties*& record : mapLenses) {
        if (record != nullptr && record->GetLens() == lens)
            return record;
        if (record == nullptr && free == nullptr)
            free = &record;
    }
    if (free == nullptr)
        return nullptr;
    // The place is written only once the memory is there, so a failed allocation leaves it empty
    // and a later call can try again.
    void* memory = AllocUtil::MemAlloc(sizeof(CamProperties), kRecordTag, MEMALLOCTYPE_OBJECT);
    if (memory == nullptr)
        return nullptr;
    const BaseArgs* defaults = GetDefaults();
    if (defaults != nullptr)
        *free = new (memory) CamProperties(lens, defaults->ReadField<float>(kDefaultFov, 0.0f) * skfDegToRad,
                                           defaults->ReadField<float>(kDefaultNear, 0.0f),
                                           defaults->ReadField<float>(kDefaultFar, 0.0f));
    else
        *free = new (memory) CamProperties(lens, CamProperties::GetValue(lens, CAMPROPERTY_FOV),
                                           CamProperties::GetValue(lens, CAMPROPERTY_NEAR),
                                           CamProperties::GetValue(lens, CAMPROPERTY_FAR));
    return *free;
}

// Records of the lens go; the later ones move down one place.
void CameraManagerCameraProperties::RemoveLens(GameObjHandle lens)
{
    // With A, B, C in places 0 to 2, removing B leaves A at 0, destroys B and puts C at 1. Each
    // place is emptied before its record is stored again, because kept may equal place; kept never
    // passes place, so no unread record is overwritten.
    uint32_t kept = 0;
    for (uint32_t place = 0; place < kMaxLenses; ++place) {
        CamProperties* record = mapLenses[place];
        mapLenses[place] = nullptr;
        if (record == nullptr)
            continue;
        if (record->GetLens() == lens) {
            record->~CamProperties();
            AllocUtil::MemFree(record, kRecordTag);
            continue;
        }
        mapLenses[kept++] = record;
    }
}

void CameraManagerCameraProperties::Wake()
{
    SetNextState(kStateUpdating, 0);
}

void CameraManagerCameraProperties::Activate(LogicModuleEnabled_MsgData&)
{
    // The main lens gets its record before any request arrives; the module can then start quiet.
    GetLenseProperties(FindMainLens());
    SetNextState(kStateQuiet, 0);
}

void CameraManagerCameraProperties::Deactivate(LogicModuleDisabled_MsgData&)
{
    // Only the stepping stops. The records keep their settings until their lens is removed or the
    // module is destroyed.
    SetNextState(kNoState, 0);
}

// The ids listed here return 1 even when the payload is null or rejected, so those messages do not
// reach the base class. Lens removal and the two queries leave the state alone; the other requests
// wake the module.
uint32_t CameraManagerCameraProperties::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case CameraMsg::kRefresh:
        GetLenseProperties(FindMainLens());
        Wake();
        return 1;
    case CameraMsg::kPropertySet: {
        const auto* request = static_cast<const CamPropertySetData*>(data);
        // Tested before the record is fetched, so a rejected request neither uses up a lens place
        // nor wakes the module.
        if (request == nullptr || !CamProperties::IsInTable(request->muiProperty, request->muiPriority))
            return 1;
        if (CamProperties* record = GetLenseProperties(request->mhLens)) {
            record->SetProperty(*request);
            Wake();
        }
        return 1;
    }
    case CameraMsg::kPropertyClear: {
        const auto* request = static_cast<const CamPropertySet*>(data);
        if (request == nullptr || !CamProperties::IsInTable(request->muiProperty, request->muiPriority))
            return 1;
        if (CamProperties* record = GetLenseProperties(request->mhLens)) {
            record->ClearProperty(*request);
            Wake();
        }
        return 1;
    }
    case CameraMsg::kPropertyRestore: {
        const auto* request = static_cast<const RestoreData*>(data);
        if (request == nullptr)
            return 1;
        if (CamProperties* record = GetLenseProperties(request->mhLens)) {
            record->RestoreSettings(request->mfTime);
            Wake();
        }
        return 1;
    }
    case CameraMsg::kPropertyRemoveLens:
        if (data != nullptr)
            RemoveLens(static_cast<const RemoveLensData*>(data)->mhLens);
        return 1;
    case CameraMsg::kPropertyDefaultFOV:
        if (data != nullptr)
            *static_cast<float*>(data) = GetDefaultFOV();
        return 1;
    case CameraMsg::kPropertyGetValue: {
        auto* query = static_cast<CamPropertyGetValue*>(data);
        if (query == nullptr)
            return 1;
        // Zero is the answer for an unknown property or when no record can be had. The lookup
        // below may create a record, so even a query about a new lens can take one of the places.
        query->mfValue = 0.0f;
        if (query->muiProperty >= CAMPROPERTY_COUNT)
            return 1;
        if (const CamProperties* record = GetLenseProperties(query->mhLens))
            query->mfValue =
                record->GetActivePropertySettings(static_cast<CamProperties_e>(query->muiProperty)).mfValue;
        return 1;
    }
    default:
        return BaseModule::HandleMessageWhenActive(id, data);
    }
}

// A record whose lens is gone is removed, and the place is looked at again
// for the record that moved into it.
void CameraManagerCameraProperties::UpdateActive(float)
{
    // The step passed in is ignored in favour of the engine's clamped delta.
    const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
    bool busy = false;
    for (uint32_t place = 0; place < kMaxLenses;) {
        CamProperties* record = mapLenses[place];
        if (record == nullptr) {
            ++place;
            continue;
        }
        if (record->IsLensGone()) {
            // The place is not advanced here, yet the loop still ends: RemoveLens drops at least
            // this record, so each repeat has one record fewer to look at.
            RemoveLens(record->GetLens());
            continue;
        }
        // Update stands on the left of the || on purpose: the other way round, one busy record
        // would stop the later ones from being stepped.
        busy = record->Update(dt) || busy;
        ++place;
    }
    if (!busy)
        SetNextState(kStateQuiet, 0);
}
