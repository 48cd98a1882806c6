// The window data chunk: variant chunks, one per screen layout, each a base
// record chunk and one chunk per attribute the record announces.
#include <algorithm>
#include <bit>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Hud/HUD2DWindow.h"
#include "Engine/Hud/HUD3DWindow.h"
#include "Engine/Hud/HUDMgrBC.h"
#include "Engine/Hud/HUDTextWindow.h"
#include "Engine/Hud/HUDWindow.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZChunkData.h"
#include "Engine/Resources/RZResourceMgr.h"

namespace {

// Base record sizes: version 6 lacks the stereo depth.
constexpr unsigned kVersionWithoutDepth = 6;
constexpr unsigned kBaseSizeWithoutDepth = 132;
// The depth is the last field, so the shorter record ends just before it and the full one is 132 +
// 4 bytes.
constexpr unsigned kBaseSize = 136;
constexpr unsigned kTextSize = 60;
constexpr unsigned k2DSize = 80;
constexpr unsigned k3DSize = 28;

// Attribute chunk types and the mask bits that announce them.
constexpr unsigned kChunkText = 0x643;
constexpr unsigned kChunk2D = 0x644;
constexpr unsigned kChunk3D = 0x645;
// One bit per attribute type. Load uses only how many are set; the types come from the chunks
// themselves.
constexpr uint32_t kAttributeMask = 0x7;

// Base record offsets.
constexpr unsigned kOffMask = 0, kOffOptions = 4, kOffPosition = 12, kOffClip = 28, kOffParent = 44, kOffPriority = 48,
                   kOffColours = 52, kOffRotation = 116, kOffPivot = 120, kOffScreen = 128, kOffDepth = 132;

constexpr uint32_t kOptionWide = 0x10;
// Option bits and the window flags they set.
struct OptionFlag {
    uint32_t option;
    uint32_t flag;
};
constexpr OptionFlag kOptionFlags[] = {
    {0x1, HUDWindowBC::kFlagVisible},      {0x2, HUDWindowBC::kFlagScreenRelative},
    {0x4, HUDWindowBC::kFlagClipRect},     {0x8, HUDWindowBC::kFlagClipToParent},
    {0x10, HUDWindowBC::kFlagWideScreen},  {0x20, HUDWindowBC::kFlagBackground},
    {0x40, HUDWindowBC::kFlagHitTestable}, {0x80, HUDWindowBC::kFlagInheritColour},
};
// Only with a text attribute.
constexpr OptionFlag kTextOptionFlags[] = {
    {0x100, HUDWindowBC::kFlagTextOption1},
    {0x200, HUDWindowBC::kFlagTextOption2},
    {0x8000, HUDWindowBC::kFlagFitText},
};

constexpr float kByteScale = 255.0f;

// Option bits of the 2D attribute.
constexpr uint32_t k2DFlipH = 0x400, k2DFlipV = 0x800, k2DMaskFlipH = 0x1000, k2DMaskFlipV = 0x2000, k2DWrap = 0x4000;

template <size_t N>
uint32_t MapOptions(uint32_t options, const OptionFlag (&table)[N])
{
    // Bits without a table entry are dropped: options 0x11 give kFlagVisible and kFlagWideScreen,
    // while 0x100 counts only with the text table.
    uint32_t flags = 0;
    for (const OptionFlag& entry : table)
        flags |= (options & entry.option) ? entry.flag : 0;
    return flags;
}

// A record read from its chunk: what the payload holds up to size bytes,
// the rest zero; the stream then stands at the chunk's end.
template <unsigned Size>
struct Record {
    uint8_t bytes[Size] = {};

    void Read(LDChunk& chunk, BUStream& stream, unsigned size = Size)
    {
        // The count is bounded by the chunk's own size, the bytes left and the record. A 60-byte
        // record in a 40-byte chunk reads 40 and leaves 20 zero.
        const unsigned long long left = std::min<unsigned long long>(chunk.GetSize(), RZBytesLeft(chunk, stream));
        const unsigned count = unsigned(std::min<unsigned long long>(left, std::min(size, Size)));
        // A short read may have filled part of the buffer, so the whole record is zeroed rather
        // than decoded half-filled.
        if (count != 0 && stream.Read(bytes, count) != count)
            std::fill(bytes, bytes + Size, 0);
        // Runs even when nothing was read, so payload beyond the record is passed over before the
        // parent looks for its next sub-chunk.
        chunk.Close(stream);
    }
    uint32_t U32(unsigned offset) const
    {
        BU_ASSERT(offset <= Size - 4, "record field past the record");
        // Comparing with Size - 4 avoids the wrap that offset + 4 could have. It needs a Size of
        // at least 4, which the record sizes here meet.
        if (offset > Size - 4)
            return 0;
        // Bytes are joined lowest first, whatever the host's byte order or the offset's alignment:
        // 78 56 34 12 gives 0x12345678.
        return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
               uint32_t(bytes[offset + 3]) << 24;
    }
    float F32(unsigned offset) const { return std::bit_cast<float>(U32(offset)); }
    void F32s(unsigned offset, float* out, unsigned count) const
    {
        for (unsigned i = 0; i < count; ++i)
            out[i] = F32(offset + 4 * i);
    }
};

// The style and string names stay pending until names are resolved.
struct TextLoad {
    uint32_t uiOverrides = 0;
    uint32_t uiStyleCRC = HUDTextWndParam::kNone;
    uint32_t uiStringCRC = HUDTextWndParam::kNone;
    HUDTextWndParam params;
};

// Fields missing from a short record arrive as zero and replace the defaults of TextLoad, the
// kNone names included.
TextLoad ReadText(const Record<kTextSize>& r)
{
    TextLoad text;
    text.uiOverrides = r.U32(0);
    text.uiStyleCRC = r.U32(4);
    r.F32s(8, text.params.afMargins, 4);
    text.uiStringCRC = r.U32(24);
    text.params.uiFitMaxLines = r.U32(28);
    text.params.fFitMaxScale = r.F32(32);
    text.params.fFitMinScale = r.F32(36);
    text.params.fFitMaxWidthRatio = r.F32(40);
    text.params.fFitMaxHeightRatio = r.F32(44);
    text.params.uiHAlign = r.U32(48);
    text.params.uiVAlign = r.U32(52);
    // Alpha is the top byte but goes last in afColour: 0x80FF0000 becomes red 1, green 0, blue 0
    // and alpha 128/255, about 0.5.
    const uint32_t argb = r.U32(56);
    text.params.afColour[0] = float(argb >> 16 & 0xFF) / kByteScale;
    text.params.afColour[1] = float(argb >> 8 & 0xFF) / kByteScale;
    text.params.afColour[2] = float(argb & 0xFF) / kByteScale;
    text.params.afColour[3] = float(argb >> 24 & 0xFF) / kByteScale;
    return text;
}

// A texture named by package data: none for 0 and -1, or when no texture
// of that name is loaded.
ResourceHandle TextureNamed(uint32_t nameCRC)
{
    if (nameCRC == 0 || nameCRC == kNoResourceHandle || gpResourceMgrPtr == nullptr)
        return kNoResourceHandle;
    return gpResourceMgrPtr->GetResourceHandleByCRC(CM_RESOURCE_TEXTURE, nameCRC, false);
}

// Bytes 4 to 35 hold the UVs and 36 to 67 the mask UVs. The flip and wrap bits come from this
// record's own option word at 76, not from the base record's options.
HUD2dWndParam Read2D(const Record<k2DSize>& r)
{
    HUD2dWndParam params;
    params.hTexture = TextureNamed(r.U32(0));
    r.F32s(4, params.afUVs, 8);
    r.F32s(36, params.afMaskUVs, 8);
    params.hSpriteTexture = TextureNamed(r.U32(68));
    params.hMask = TextureNamed(r.U32(72));
    const uint32_t options = r.U32(76);
    params.ucWrap = (options & k2DWrap) != 0;
    params.ucFlipH = (options & k2DFlipH) != 0;
    params.ucFlipV = (options & k2DFlipV) != 0;
    params.ucMaskFlipH = (options & k2DMaskFlipH) != 0;
    params.ucMaskFlipV = (options & k2DMaskFlipV) != 0;
    return params;
}

// The object is handed on by its CRC, without the lookup Read2D does for its textures.
HUD3dWndLoadParam Read3D(const Record<k3DSize>& r)
{
    HUD3dWndLoadParam params;
    params.uiObjectCRC = r.U32(0);
    r.F32s(4, params.afScale, 3);
    params.fFov = r.F32(16);
    r.F32s(20, params.afCentre, 2);
    return params;
}

} // namespace

// The first variant made for the aspect of its record's screen is taken;
// without one the window keeps its parameters and gets no attribute.
void HUDWindowBC::Load(LDChunk& chunk, BUStream& stream)
{
    LDChunk variant;
    while (chunk.ReadSub(variant, stream)) {
        LDChunk base;
        if (!variant.ReadSub(base, stream))
            continue;
        const bool withDepth = base.GetVersion() != kVersionWithoutDepth;
        Record<kBaseSize> r;
        r.Read(base, stream, withDepth ? kBaseSize : kBaseSizeWithoutDepth);
        // Any screen but the lower one is the upper one.
        const unsigned screen = r.bytes[kOffScreen] == 1 ? 1 : 0;
        const uint32_t options = r.U32(kOffOptions);
        // A variant fits when both sides agree: with 0x10 set it needs a wide screen, without it
        // one that is not wide. The width is asked per screen, so windows of the two screens can
        // choose differently.
        if (((options & kOptionWide) != 0) != HUDMgrBC::IsScreenWide(screen))
            continue;

        HUDWndParam params;
        // The size says whether fDepth belongs to the record: 144 with it, 140 without.
        params.uiSize = withDepth ? HUDWndParam::kSize : HUDWndParam::kSizeWithoutDepth;
        params.hWnd = mhHandle;
        params.uiFlags = MapOptions(options, kOptionFlags);
        r.F32s(kOffPosition, params.afPosition, 4);
        r.F32s(kOffClip, params.afClip, 4);
        const uint32_t parent = r.U32(kOffParent);
        params.uiParent = parent != HUDWndParam::kNone ? parent : (screen == 1 ? kLowerRoot : kUpperRoot);
        params.uiPriority = r.U32(kOffPriority);
        // Sixteen floats, four per corner, fill bytes 52 to 115, right up to the rotation at 116.
        r.F32s(kOffColours, &params.aafColours[0][0], kCorners * 4);
        params.fRotation = r.F32(kOffRotation);
        r.F32s(kOffPivot, params.afPivot, 2);
        params.fDepth = withDepth ? r.F32(kOffDepth) : 0.0f;
        InitWndParams(params);
        // A mask of 0x5 announces two chunks. The options go along because the text attribute's
        // bits sit in the base record's word.
        ReadAttributes(variant, stream, options, unsigned(std::popcount(r.U32(kOffMask) & kAttributeMask)));
        break;
    }
    // The break leaves later variants unread; closing the outer chunk moves the stream past them
    // and past whatever ReadAttributes left.
    chunk.Close(stream);
}

// Another chunk type, or a missing chunk, ends the load quietly.
void HUDWindowBC::ReadAttributes(LDChunk& variant, BUStream& stream, uint32_t options, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        LDChunk sub;
        if (!variant.ReadSub(sub, stream))
            return;
        if (sub.GetType() == kChunkText) {
            Record<kTextSize> r;
            r.Read(sub, stream);
            const TextLoad text = ReadText(r);
            // Adds to the flags already set. Of the record's override word only the bits within
            // kFlagTextOverrides are let through.
            SetFlags(muiFlags | (text.uiOverrides & kFlagTextOverrides) | MapOptions(options, kTextOptionFlags));
            // A part that already exists is kept and given the new parameters instead of being
            // built again; the 2D and 3D parts follow the same rule.
            if (mpText != nullptr)
                mpText->SetWndParams(&text.params);
            else
                mpText = new HUDTextWindow(Self(), text.params);
            // Needed after either path, since ReadText keeps the two names apart from the
            // parameters.
            mpText->SetPendingCRC(text.uiStyleCRC, text.uiStringCRC);
        } else if (sub.GetType() == kChunk2D) {
            Record<k2DSize> r;
            r.Read(sub, stream);
            const HUD2dWndParam params = Read2D(r);
            if (mp2D != nullptr)
                mp2D->SetWndParams(&params);
            else
                mp2D = new HUD2DWindow(Self(), params);
        } else if (sub.GetType() == kChunk3D) {
            Record<k3DSize> r;
            r.Read(sub, stream);
            const HUD3dWndLoadParam params = Read3D(r);
            if (mp3D != nullptr)
                mp3D->SetWndLoadParams(&params);
            else
                mp3D = new HUD3DWindow(Self(), params);
        } else {
            return;
        }
    }
}
