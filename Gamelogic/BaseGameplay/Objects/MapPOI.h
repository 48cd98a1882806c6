// A point of interest on the city map: an icon window (and an optional
// description panel) that registers itself with the map screen, which then
// drives it by direct calls: detection by the hero marker, highlight,
// selection, more information and activation. The kinds add what the
// activation does.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct BaseArgs;

class MapPOI : public BaseLogic {
public:
    static constexpr uint32_t kMapScreenName = 0xEF459304u;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    // Argument offsets, counted from the record's head.
    static constexpr uint32_t kArgStartRevealed = 12;
    static constexpr uint32_t kArgKeepDetecting = 16;
    static constexpr uint32_t kArgIconBlock = 20;
    static constexpr uint32_t kArgDescriptionBlock = 24;
    static constexpr uint32_t kArgOnActivateActions = 28;
    static constexpr uint32_t kArgRegisterAtInit = 32;
    // Where the kinds' own arguments start.
    static constexpr uint32_t kArgKindFirst = 36;
    // Fields of the icon block's element.
    static constexpr uint32_t kIconWindow = 12;
    static constexpr uint32_t kIconNormalTexture = 16;
    static constexpr uint32_t kIconHighlightTexture = 20;
    static constexpr uint32_t kIconHighlightScale = 24;
    static constexpr uint32_t kIconCompletedTexture = 28;
    static constexpr uint32_t kIconCompletedHighlightTexture = 32;
    // Fields of the description block's element, and of its three parts.
    static constexpr uint32_t kDescriptionPanel = 12;
    static constexpr uint32_t kDescriptionTexture = 16;
    static constexpr uint32_t kDescriptionCaption = 20;
    static constexpr uint32_t kDescriptionBody = 24;
    static constexpr uint32_t kDescriptionPicture = 28;
    static constexpr uint32_t kPartWindow = 12;
    static constexpr uint32_t kPartContent = 16;

    MapPOI(uint32_t stateCount, const BaseArgs* args);
    ~MapPOI() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    virtual bool Select();
    virtual bool Unselect();
    virtual void Highlight();
    virtual void UnHighlight();
    virtual bool HasMoreInfo() const;
    virtual bool HasBeenCompleted() const;
    virtual void OnDetected(const BXVector2& pos);
    virtual void OnUndetected(const BXVector2& pos);
    virtual bool OnActivate();
    virtual void OnShowMoreInfo();

    // Fires the activation actions, then the kind's activation; the map
    // enters its Active state on true.
    bool Activate();
    void Detected(const BXVector2& pos);
    void Undetected(const BXVector2& pos);
    void ShowMoreInfo();
    void LoadResource();
    void ShowDescription();
    void HideDescription();

    const HUD& GetIcon() const { return mIcon; }
    GameObjHandle GetMapScreen() const { return mhMapScreen; }
    bool IsRevealed() const { return mbRevealed; }
    bool IsSelected() const { return mbSelected; }
    bool IsDetected() const { return mbDetected; }
    bool IsPictureLoaded() const { return mbPictureLoaded; }
    // The string the map shows while the icon is hovered: the caption's.
    uint32_t GetNameString() const;

protected:
    // Texture names of the icon at rest and highlighted.
    virtual uint32_t NormalTexture() const;
    virtual uint32_t HighlightTexture() const;
    uint32_t IconField(uint32_t offset) const;
    void SetIconTexture(uint32_t name);
    void FireList(uint32_t offset) const;
    uint32_t SendToMap(uint32_t id, void* data) const;
    GameObjHandle Self() const;
    void ClearDetected() { mbDetected = false; }
    void PostRegister();

    GameObjHandle mhMapScreen = kNoGameObjHandle;
    HUD mIcon;
    BXVector2 mvIconSize;
    BXVector2 mvIconPos;
    HUD mPanel;
    HUD mBody;
    HUD mCaption;
    HUD mPicture;
    bool mbRevealed = false;
    bool mbSelected = false;
    bool mbDetected = false;
    bool mbPictureLoaded = false;

private:
    const BaseArgs* DescriptionElement() const;
    // The content name of one part of the description, or none.
    uint32_t PartField(uint32_t part, uint32_t field) const;
    ResourceHandle PictureTexture() const;
};
