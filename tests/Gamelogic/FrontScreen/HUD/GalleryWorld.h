// The front-end world with the extras galleries' windows: the four
// thumbnails of a strip stand one spacing apart, so a thumbnail's place
// tells which slot of the strip it is in. Item lists are built as the
// front-end data stores them.
#pragma once

#include <string>
#include <vector>

#include "../FrontEndWorld.h"
#include "Gamelogic/Common/Manager/Audio/AudioEvidenceManager.h"
#include "Gamelogic/Common/Manager/UnlockablesManager.h"
#include "Gamelogic/FrontScreen/HUD/GalleryCarousel.h"
#include "Gamelogic/FrontScreen/HUD/HUDExtras_Mid.h"

class GalleryWorld : public FrontEndWorld {
protected:
    static constexpr float kFirstX = 0.1f;
    static constexpr float kSpacing = 0.2f;
    static constexpr uint32_t kArgsType = 0x6A11E000u;
    static constexpr uint32_t kItemType = 0x17E30000u;

    static GalleryWorld& G() { return static_cast<GalleryWorld&>(W()); }

    void SetUp() override
    {
        FrontEndWorld::SetUp();
        Recorder("control", Kit::kControlName);
        Thing("room", Kit::kBackdropRoomName, GAMEOBJ_3DOBJ);
        m3dObj.MaterialSwap = [](GameObjHandle object, GetObjParams*, uint32_t material, uint32_t with) {
            G().mTrace.push_back("material " + G().Name(object) + " " + std::to_string(material) + " " +
                                 std::to_string(with));
        };
        mTrace.clear();
    }

    void Strip(const GalleryCarousel::Names& names)
    {
        for (uint32_t k = 0; k < GalleryCarousel::kSlots; ++k) {
            Window(names.mThumbnails[k]);
            Window(names.mMarkers[k]);
            HUD(names.mThumbnails[k]).SetPos(kFirstX + static_cast<float>(k) * kSpacing, 0.5f);
        }
        for (uint32_t i = 0; i < GalleryCarousel::kArrows; ++i) {
            Window(names.mArrows[i]);
            Recorder("area " + Hex(names.mAreas[i]), names.mAreas[i]);
        }
    }

    // An argument record: the fields after the header (the item list's own
    // word included, patched here), then the items, each of the item words.
    static std::vector<uint32_t> Args(std::vector<uint32_t> fields, const std::vector<std::vector<uint32_t>>& items)
    {
        std::vector<uint32_t> words = {0, kArgsType, 1};
        words.insert(words.end(), fields.begin(), fields.end());
        const uint32_t itemsAt = static_cast<uint32_t>(words.size() * 4);
        for (const std::vector<uint32_t>& item : items) {
            words.push_back(static_cast<uint32_t>((item.size() + 3) * 4));
            words.push_back(kItemType);
            words.push_back(1);
            words.insert(words.end(), item.begin(), item.end());
        }
        words[3] = (itemsAt - 12) | (static_cast<uint32_t>(items.size()) << 16);
        words[0] = static_cast<uint32_t>(words.size() * 4);
        return words;
    }

    // The thumbnail at the selected item's place (the strip's second), or none.
    int SlotAt(const GalleryCarousel::Names& names, float x)
    {
        for (uint32_t k = 0; k < GalleryCarousel::kSlots; ++k)
            if (std::abs(HUD(names.mThumbnails[k]).GetPosX() - x) < 1e-4f && Visible(names.mThumbnails[k]))
                return static_cast<int>(k);
        return -1;
    }
    ResourceHandle TextureOf(uint32_t name) { return mTextures[WindowOf(name)]; }

    void Settle(int frames = 40)
    {
        for (int i = 0; i < frames; ++i)
            Step();
    }
};
