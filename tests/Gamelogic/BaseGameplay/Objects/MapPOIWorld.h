// The front-end world with map points in it: a map screen played by a
// recorder that keeps every payload it gets, a mini game and a more-info
// page as recorders, named icon, panel and marker windows with their own
// rectangles, copies of templates made as recorders of their own, and a
// builder for the points' argument records.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "../../FrontScreen/FrontEndWorld.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOIMessages.h"

// An argument record built word by word: fields at byte offsets, element
// lists appended after the fields and pointed at from their array field.
class MapArgRecord {
public:
    static constexpr uint32_t kTypeId = 0x3A9A0000u;

    explicit MapArgRecord(uint32_t fieldBytes) : mWords(fieldBytes / 4, 0u)
    {
        mWords[1] = kTypeId;
        mWords[2] = 1;
        Finish();
    }

    void Set(uint32_t offset, uint32_t value) { mWords[offset / 4] = value; }
    void SetF(uint32_t offset, float value) { std::memcpy(&mWords[offset / 4], &value, sizeof(value)); }

    // An element {size, type, 1, fields...}.
    static std::vector<uint32_t> Element(std::vector<uint32_t> fields)
    {
        std::vector<uint32_t> element = {static_cast<uint32_t>((fields.size() + 3) * 4), kTypeId + 1, 1};
        element.insert(element.end(), fields.begin(), fields.end());
        return element;
    }
    static uint32_t Bits(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    // Appends the elements and points the block array at offset to them;
    // the byte offset of the first element.
    uint32_t Block(uint32_t offset, const std::vector<std::vector<uint32_t>>& elements)
    {
        const uint32_t first = static_cast<uint32_t>(mWords.size() * 4);
        for (const auto& element : elements)
            mWords.insert(mWords.end(), element.begin(), element.end());
        mWords[offset / 4] = (first - offset) | (static_cast<uint32_t>(elements.size()) << 16);
        Finish();
        return first;
    }
    // Appends plain values and points the array at offset to them.
    void Array(uint32_t offset, const std::vector<uint32_t>& values)
    {
        const uint32_t first = static_cast<uint32_t>(mWords.size() * 4);
        mWords.insert(mWords.end(), values.begin(), values.end());
        mWords[offset / 4] = (first - offset) | (static_cast<uint32_t>(values.size()) << 16);
        Finish();
    }

    // An action list of one action for the named target at offset.
    void ActionList(uint32_t offset, uint32_t target)
    {
        constexpr uint32_t kActionPointer = 16;
        const uint32_t element = Block(offset, {Element({target, 0})});
        const uint32_t action = Block(element + kActionPointer, {Element({})});
        mWords[(element + kActionPointer) / 4] = action - (element + kActionPointer);
    }

    const std::vector<uint32_t>& Words() const { return mWords; }

private:
    void Finish() { mWords[0] = static_cast<uint32_t>(mWords.size() * 4); }

    std::vector<uint32_t> mWords;
};

class MapPOIWorld : public FrontEndWorld {
protected:
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kIconBase = 0x1C0A0000u;
    static constexpr uint32_t kNormalTexture = 0x7E000001u;
    static constexpr uint32_t kHighlightTexture = 0x7E000002u;
    static constexpr uint32_t kCompletedTexture = 0x7E000003u;
    static constexpr uint32_t kCompletedHighlightTexture = 0x7E000004u;
    static constexpr uint32_t kPanelName = 0x9A4E0001u;
    static constexpr uint32_t kPanelTexture = 0x7E000010u;
    static constexpr uint32_t kCaptionName = 0x9A4E0002u;
    static constexpr uint32_t kCaptionString = 0x5780001u;
    static constexpr uint32_t kBodyName = 0x9A4E0003u;
    static constexpr uint32_t kBodyString = 0x5780002u;
    static constexpr uint32_t kPictureName = 0x9A4E0004u;
    static constexpr uint32_t kPictureTexture = 0x7E000020u;
    static constexpr uint32_t kMiniGameName = 0x3171A000u;
    static constexpr uint32_t kButtonTemplateName = 0xB077A000u;
    static constexpr uint32_t kMarkerBase = 0x3A4C0000u;

    struct PoiSetup {
        bool startRevealed = false;
        bool keepDetecting = false;
        bool registerAtInit = true;
        bool description = false;
        float highlightScale = 1.5f;
        uint32_t icon = kIconBase;
    };

    static MapPOIWorld& M() { return static_cast<MapPOIWorld&>(W()); }

    void SetUp() override
    {
        FrontEndWorld::SetUp();
        for (uint32_t name : {kPanelName, kCaptionName, kBodyName, kPictureName})
            Window(name);
        mMap = Recorder("map", MapPOI::kMapScreenName);
        Logic(mMap)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            M().KeepMapPayload(id, data);
            return 1;
        };
        mMiniGame = Recorder("minigame", kMiniGameName);
        Logic(mMiniGame)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (data != nullptr)
                M().mTrace.back() += " " + M().Name(*static_cast<const GameObjHandle*>(data));
            (void)id;
            return 1;
        };
        Recorder("button template", kButtonTemplateName);
        // The dialog template has no name in this world: its copies are the
        // dialog recorder; every other copy is a recorder of its own.
        mGameObjFamily.Copy = [](GameObjHandle source, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            MapPOIWorld& world = M();
            if (source == kNoGameObjHandle)
                return world.mRecorders["dialog"]->GetHandle();
            const std::string name = "copy " + std::to_string(world.muiCopies);
            return world.Recorder(name, 0xC0B10000u + world.muiCopies++)->GetHandle();
        };
        mResource.LoadDiscardableData = [](ResourceHandle resource) {
            M().mTrace.push_back("load data " + Hex(resource));
        };
        mResource.UnloadDiscardableData = [](ResourceHandle resource) {
            M().mTrace.push_back("unload data " + Hex(resource));
        };
        mTrace.clear();
    }

    void TearDown() override
    {
        // Points send to the map from their destructors: destroy them while
        // the world still stands.
        for (GOGameObj* point : mPoints)
            Instance(point)->Terminate();
        mPoints.clear();
        FrontEndWorld::TearDown();
    }

    virtual void KeepMapPayload(uint32_t id, void* data)
    {
        using namespace MapPOIMessages;
        if (data == nullptr)
            return;
        if (id == kMsgRegister || id == kMsgUnregister || id == kMsgGameStarted)
            mMapPois.push_back(static_cast<const MapPoi_MsgData*>(data)->mpPoi);
        if (id == kMsgMoveMapSoHeroIsAtPos || id == kMsgWebRush)
            mMoves.push_back(*static_cast<const MoveRequest_MsgData*>(data));
        if (id == kMsgDetectAround)
            mDetects.push_back(*static_cast<const Detect_MsgData*>(data));
    }

    // An icon window at that rectangle.
    void Icon(uint32_t name, float x, float y, float w, float h)
    {
        Window(name);
        HUD(name).SetSizeAndPos(BURect(x, y, w, h));
    }

    // The record of a point of a kind whose own fields take kindBytes.
    static MapArgRecord PoiArgs(const PoiSetup& setup, uint32_t kindBytes)
    {
        MapArgRecord record(MapPOI::kArgKindFirst + kindBytes);
        record.Set(MapPOI::kArgStartRevealed, setup.startRevealed);
        record.Set(MapPOI::kArgKeepDetecting, setup.keepDetecting);
        record.Set(MapPOI::kArgRegisterAtInit, setup.registerAtInit);
        record.Block(MapPOI::kArgIconBlock, {MapArgRecord::Element({setup.icon, kNormalTexture, kHighlightTexture,
                                                                    MapArgRecord::Bits(setup.highlightScale),
                                                                    kCompletedTexture, kCompletedHighlightTexture})});
        if (setup.description) {
            const uint32_t element = record.Block(MapPOI::kArgDescriptionBlock,
                                                  {MapArgRecord::Element({kPanelName, kPanelTexture, 0, 0, 0})});
            record.Block(element + MapPOI::kDescriptionCaption,
                         {MapArgRecord::Element({kCaptionName, kCaptionString})});
            record.Block(element + MapPOI::kDescriptionBody, {MapArgRecord::Element({kBodyName, kBodyString})});
            record.Block(element + MapPOI::kDescriptionPicture,
                         {MapArgRecord::Element({kPictureName, kPictureTexture})});
        }
        return record;
    }

    // A point of the class, built from the record; the world destroys it.
    GOGameObj* MakePoint(const char* className, const MapArgRecord& record, uint32_t name)
    {
        mArgRecords.push_back(std::make_unique<std::vector<uint32_t>>(record.Words()));
        GOGameObj* point = Make(className, name, mArgRecords.back().get());
        mNames[point->GetHandle()] = "poi " + Hex(name);
        mFrontEnd.erase(point->GetHandle());
        mPoints.push_back(point);
        return point;
    }
    // Destroys a point before the world does.
    void DestroyPoint(GOGameObj* point)
    {
        Instance(point)->Terminate();
        std::erase(mPoints, point);
        std::erase(mObjects, point);
    }

    template <class Class>
    static Class& Poi(GOGameObj* point)
    {
        return Get<Class>(point);
    }

    // An action as a button's action list delivers it, with its first field.
    uint32_t ActionFrom(GOGameObj* target, GameObjHandle sender, uint32_t action, uint32_t field = 0)
    {
        const uint32_t words[4] = {16, action, 1, field};
        ActionContext context(sender, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words);
        return Send(target, TriggerUtil::kMsgDoAction, &context);
    }

    BXVector2 PosOf(uint32_t name) { return HUD(name).GetPos(); }
    BXVector2 SizeOf(uint32_t name) { return HUD(name).GetSize(); }
    ResourceHandle TextureOf(uint32_t name) { return mTextures[WindowOf(name)]; }

    GOGameObj* mMap = nullptr;
    GOGameObj* mMiniGame = nullptr;
    uint32_t muiCopies = 0;
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mArgRecords;
    std::vector<GOGameObj*> mPoints;
    std::vector<MapPOI*> mMapPois;
    std::vector<MapPOIMessages::MoveRequest_MsgData> mMoves;
    std::vector<MapPOIMessages::Detect_MsgData> mDetects;
};
