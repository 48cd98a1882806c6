#include "SampleHeroHud.h"

#include <array>
#include <bit>
#include <iterator>
#include <string>

#include "Engine/Graphics/3ds/CMTextureHeader3DS.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/Common/HUD/ClickableHUD.h"
#include "Gamelogic/Common/HUD/ClickableHUDManager.h"
#include "Gamelogic/Common/HUD/CompositeHUD.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/HUD/HUDSaving.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "SampleHudKit.h"
#include "SampleLinkedArgs.h"
#include "gpu/tiling.h"
#include "support/writer/HUDWindowWriter.h"
#include "support/writer/ModelWriter.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"
#include "support/writer/StringTableWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace hud;
using namespace samplehud;

constexpr const char* kFontSheet = "HeroHudFontSheet";
constexpr const char* kEmblemTexture = "HeroHudEmblemTexture";
constexpr const char* kFont = "HeroHudFont";
constexpr const char* kStyle = "HeroHudStyle";
constexpr const char* kStrings = "HeroHudStrings";
constexpr char16_t kTitle[] = u"HERO ON FOOT";
constexpr char16_t kTechText[] = u"TECH 0";
constexpr char16_t kCarryPromptText[] = u"PRESS X TO CARRY";
constexpr char16_t kRushBackText[] = u"RETREAT";
constexpr const char* kSavingClass = "HUDSaving";
constexpr const char* kSavingName = "HeroHudSaving";
constexpr const char* kSavingFrames[] = {"HeroHudSaving0", "HeroHudSaving1", "HeroHudSaving2", "HeroHudSaving3"};
constexpr uint32_t kSavingFrameCount = uint32_t(std::size(kSavingFrames));
constexpr float kSavingFrameTime = 0.15f;

// The letters the HUD shows on a 64 x 64 sheet; yellow letters (ARGB).
constexpr uint32_t kSheetSide = 64;
// The letters the prompt adds come last, so the others keep their places.
const BlockFont kHudFont = {kSheetSide, u"EFHNORTACL0123456789PSXY"};
constexpr uint32_t kTextColour = 0xFFFFE040u;

// The emblem: a gold diamond with a white heart on a clear ground, 16 x 16.
constexpr uint32_t kEmblemSide = 16;
constexpr uint32_t kGold = 0xF0B020FFu; // 0xRRGGBBAA
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kClear = 0x00000000u;

// The saving icon: a ring of dim blue, one quarter of it white, the white
// quarter going round from frame to frame; 16 x 16 on a clear ground.
constexpr uint32_t kRingBlue = 0x3070C0FFu;
constexpr int kRingOuter = 7, kRingInner = 4;

// The panel's background, dark blue, a little see-through (RGBA); the
// prompt's the same.
constexpr float kPanelColour[4] = {0.08f, 0.12f, 0.35f, 0.85f};

// The vitals: the health bar a dark frame with a coral fill (well apart
// from the hero's red and the boss bar's green), the counter in the HUD's
// yellow letters.
constexpr const char* kHealthFillTexture = "HeroHudHealthFillTexture";
constexpr uint32_t kHealthCoral = 0xFF6078FFu;
constexpr float kHealthFrameColour[4] = {0.1f, 0.1f, 0.1f, 1.0f};
// The health bar's largest value until the hero's own maximum is known.
constexpr float kHealthBarMaximum = 100.0f;

// The boss bar: a dark frame, a green fill and a white marker that stands
// out above and below the frame.
constexpr const char* kBossBarFillTexture = "HeroHudBossBarFillTexture";
constexpr const char* kBossBarMarkerTexture = "HeroHudBossBarMarkerTexture";
constexpr uint32_t kBossBarGreen = 0x30D030FFu;
constexpr float kBossBarFrameColour[4] = {0.1f, 0.1f, 0.1f, 1.0f};
constexpr float kBossBarMarkerWidth = 0.02f;
constexpr float kBossBarMarkerTop = -0.3f;
constexpr float kBossBarMarkerHeight = 1.6f;

Bytes Emblem()
{
    constexpr int kCentre = int(kEmblemSide) / 2;
    constexpr int kOuter = 7, kInner = 3;
    Bytes texels(kEmblemSide * kEmblemSide * kBytesPerTexel, 0);
    for (uint32_t y = 0; y < kEmblemSide; ++y)
        for (uint32_t x = 0; x < kEmblemSide; ++x) {
            const int dx = int(x) - kCentre, dy = int(y) - kCentre;
            const int distance = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
            PutTexel(texels, kEmblemSide, x, y, distance <= kInner ? kWhite : distance <= kOuter ? kGold : kClear);
        }
    return texels;
}

// Frame 'frame' of the saving icon: the lit quarter is the one that many
// quarter turns round from the top-right.
Bytes SavingFrame(uint32_t frame)
{
    constexpr int kCentre = int(kEmblemSide) / 2;
    Bytes texels(kEmblemSide * kEmblemSide * kBytesPerTexel, 0);
    for (uint32_t y = 0; y < kEmblemSide; ++y)
        for (uint32_t x = 0; x < kEmblemSide; ++x) {
            const int dx = int(x) - kCentre, dy = int(y) - kCentre;
            const int squared = dx * dx + dy * dy;
            if (squared > kRingOuter * kRingOuter || squared < kRingInner * kRingInner)
                continue;
            // Quarters clockwise from the top-right, on screen (y down).
            const uint32_t quarter = dy < 0 ? (dx >= 0 ? 0u : 3u) : (dx >= 0 ? 1u : 2u);
            PutTexel(texels, kEmblemSide, x, y, quarter == frame ? kWhite : kRingBlue);
        }
    return texels;
}

// A picture of one colour.
Bytes Plain(uint32_t rgba)
{
    Bytes texels(kEmblemSide * kEmblemSide * kBytesPerTexel, 0);
    for (uint32_t y = 0; y < kEmblemSide; ++y)
        for (uint32_t x = 0; x < kEmblemSide; ++x)
            PutTexel(texels, kEmblemSide, x, y, rgba);
    return texels;
}

StringTable Strings(NameCrcFn crc, bool gameHud)
{
    StringTable table;
    table.header.nameCRC = crc(kStrings);
    table.header.name = kStrings;
    TableString title;
    title.id = crc(kTitleString);
    title.subs = {SubString{}};
    table.strings = {title};
    table.text = std::u16string(kTitle) + u'\0';
    if (gameHud) {
        TableString tech;
        tech.id = crc(kTechString);
        SubString sub;
        sub.textOffset = uint32_t(table.text.size());
        tech.subs = {sub};
        table.strings.push_back(tech);
        table.text += std::u16string(kTechText) + u'\0';
        TableString carry;
        carry.id = crc(kCarryPromptString);
        SubString carrySub;
        carrySub.textOffset = uint32_t(table.text.size());
        carry.subs = {carrySub};
        table.strings.push_back(carry);
        table.text += std::u16string(kCarryPromptText) + u'\0';
    }
    return table;
}

HUDWindowRecord Window(float x, float y, float w, float h, uint32_t parent, uint32_t options, uint8_t screen)
{
    HUDWindowRecord window;
    window.position[0] = x;
    window.position[1] = y;
    window.position[2] = w;
    window.position[3] = h;
    window.parent = parent;
    window.options = options;
    window.screen = screen;
    return window;
}

ResourceRecord WindowRecord(uint32_t name, const HUDWindowRecord& window, const std::vector<ChunkWriter>& attributes)
{
    ResourceRecord record;
    record.header.nameCRC = name;
    record.classData = HUDWindowDataChunk({HUDWindowVariant(window, attributes)});
    return record;
}

// The boss bar's element window (hidden until the bar appears) holds the
// frame, and the frame the fill and the marker.
void AddBossBarWindows(NameCrcFn crc, ResourceLibrary& library, float top)
{
    const HUDWindowRecord bar = Window(kBossBarLeft, top, kBossBarWidth, kBossBarHeight, kNoName, kWide, kUpperScreen);
    HUDWindowRecord frame =
        Window(0.0f, 0.0f, 1.0f, 1.0f, crc(kBossBarWindow), kVisible | kWide | kBackground, kUpperScreen);
    for (auto& corner : frame.colours)
        std::copy(std::begin(kBossBarFrameColour), std::end(kBossBarFrameColour), corner);
    HUDWindowRecord fill = Window(0.0f, 0.0f, 1.0f, 1.0f, crc(kBossBarFrameWindow), kVisible | kWide, kUpperScreen);
    fill.attributes = k2DAttribute;
    HUDWindowRecord marker = Window(1.0f, kBossBarMarkerTop, kBossBarMarkerWidth, kBossBarMarkerHeight,
                                    crc(kBossBarFrameWindow), kWide, kUpperScreen);
    marker.attributes = k2DAttribute;
    library.records.push_back(WindowRecord(crc(kBossBarWindow), bar, {}));
    library.records.push_back(WindowRecord(crc(kBossBarFrameWindow), frame, {}));
    library.records.push_back(WindowRecord(crc(kBossBarFillWindow), fill, {PictureChunk(crc(kBossBarFillTexture))}));
    library.records.push_back(
        WindowRecord(crc(kBossBarMarkerWindow), marker, {PictureChunk(crc(kBossBarMarkerTexture))}));
}

// The vitals' own window (hidden until the composite shows) holds the
// health bar's frame, the fill over it, and the tech counter.
void AddVitalsWindows(NameCrcFn crc, ResourceLibrary& library)
{
    const HUDWindowRecord vitals =
        Window(kVitalsLeft, kVitalsTop, kVitalsWidth, kVitalsHeight, kNoName, kWide, kUpperScreen);
    HUDWindowRecord frame = Window(kHealthFrameLeft, kHealthFrameTop, kHealthFrameWidth, kHealthFrameHeight,
                                   crc(kVitalsWindow), kVisible | kWide | kBackground, kUpperScreen);
    for (auto& corner : frame.colours)
        std::copy(std::begin(kHealthFrameColour), std::end(kHealthFrameColour), corner);
    HUDWindowRecord fill = Window(
        kHealthFrameLeft + kHealthFillInsetX * kHealthFrameWidth,
        kHealthFrameTop + kHealthFillInsetY * kHealthFrameHeight, kHealthFrameWidth * (1.0f - 2.0f * kHealthFillInsetX),
        kHealthFrameHeight * (1.0f - 2.0f * kHealthFillInsetY), crc(kVitalsWindow), kVisible | kWide, kUpperScreen);
    fill.attributes = k2DAttribute;
    HUDWindowRecord tech =
        Window(kTechLeft, 0.0f, 1.0f - kTechLeft, 1.0f, crc(kVitalsWindow), kVisible | kWide, kUpperScreen);
    tech.attributes = kTextAttribute;
    HUDTextRecord text;
    text.style = crc(kStyle);
    text.string = crc(kTechString);
    library.records.push_back(WindowRecord(crc(kVitalsWindow), vitals, {}));
    library.records.push_back(WindowRecord(crc(kHealthFrameWindow), frame, {}));
    library.records.push_back(WindowRecord(crc(kHealthFillWindow), fill, {PictureChunk(crc(kHealthFillTexture))}));
    library.records.push_back(WindowRecord(crc(kTechWindow), tech, {HUDTextChunk(text)}));
}

// The prompt element's window (hidden until a prompt shows) and its text
// window, which the element writes.
void AddPromptWindows(NameCrcFn crc, ResourceLibrary& library)
{
    constexpr float kTextInsetX = 0.05f, kTextInsetY = 0.15f;
    HUDWindowRecord panel =
        Window(kPromptLeft, kPromptTop, kPromptWidth, kPromptHeight, kNoName, kWide | kBackground, kUpperScreen);
    for (auto& corner : panel.colours)
        std::copy(std::begin(kPanelColour), std::end(kPanelColour), corner);
    HUDWindowRecord text = Window(kTextInsetX, kTextInsetY, 1.0f - 2.0f * kTextInsetX, 1.0f - 2.0f * kTextInsetY,
                                  HUDButtonPrompts::kBaseWindowName, kVisible | kWide, kUpperScreen);
    text.attributes = kTextAttribute;
    HUDTextRecord line;
    line.style = crc(kStyle);
    line.string = crc(kCarryPromptString);
    library.records.push_back(WindowRecord(HUDButtonPrompts::kBaseWindowName, panel, {}));
    library.records.push_back(WindowRecord(HUDButtonPrompts::kTextWindowName, text, {HUDTextChunk(line)}));
}

ResourceLibrary WindowLibrary(NameCrcFn crc, bool gameHud, float bossBarTop)
{
    HUDWindowRecord panel = Window(0.05f, 0.06f, 0.9f, 0.3f, kNoName, kVisible | kBackground, kLowerScreen);
    for (auto& corner : panel.colours)
        std::copy(std::begin(kPanelColour), std::end(kPanelColour), corner);
    HUDWindowRecord title = Window(0.05f, 0.2f, 0.7f, 0.6f, crc(kPanelWindow), kVisible, kLowerScreen);
    title.attributes = kTextAttribute;
    HUDTextRecord text;
    text.style = crc(kStyle);
    text.string = crc(kTitleString);
    HUDWindowRecord emblem = Window(0.78f, 0.15f, 0.18f, 0.7f, crc(kPanelWindow), kVisible, kLowerScreen);
    emblem.attributes = k2DAttribute;
    HUDWindowRecord badge = Window(0.04f, 0.06f, 0.1f, 0.16f, kNoName, kVisible | kWide, kUpperScreen);
    badge.attributes = k2DAttribute;
    badge.depth = kBadgeDepth;
    ResourceLibrary library =
        Library(CM_CHUNK_HUD_WINDOW_LIBRARY,
                {WindowRecord(crc(kPanelWindow), panel, {}), WindowRecord(kTitleWindow, title, {HUDTextChunk(text)}),
                 WindowRecord(crc(kEmblemWindow), emblem, {PictureChunk(kNoName, crc(kEmblemTexture))}),
                 WindowRecord(crc(kBadgeWindow), badge, {PictureChunk(crc(kEmblemTexture))})});
    if (gameHud) {
        // Hidden until a save or a load shows it, in the upper screen's
        // bottom-right corner.
        HUDWindowRecord saving = Window(0.88f, 0.78f, 0.08f, 0.14f, kNoName, kWide, kUpperScreen);
        saving.attributes = k2DAttribute;
        library.records.push_back(WindowRecord(HUDSaving::kWindowName, saving, {PictureChunk(crc(kSavingFrames[0]))}));
        AddVitalsWindows(crc, library);
        AddPromptWindows(crc, library);
        AddBossBarWindows(crc, library, bossBarTop);
    }
    return library;
}

// A plain object running a logic class without arguments; what the HUD
// shows stays loaded with it.
GameObjRecord HudObject(NameCrcFn crc, const char* name, const char* logicClass)
{
    GameObjRecord object = PlacedObject(crc(name), name, kNoNameHash, 0.0f, 0.0f, 0.0f);
    object.logic = GameObjLogic{crc(logicClass)};
    return object;
}

// The saving icon's element: its frames (an array of texture names after
// the frame time) and the time each shows; it holds the frames loaded.
GameObjRecord SavingObject(NameCrcFn crc)
{
    GameObjRecord object = HudObject(crc, kSavingName, kSavingClass);
    ArgsRecordWriter args(crc("HUDSavingArgs"));
    const uint32_t arrayAt = args.Pos();
    args.U16(0).U16(uint16_t(kSavingFrameCount)).F32(kSavingFrameTime);
    args.PatchU16(arrayAt, uint16_t(args.Pos() - arrayAt));
    ChunkWriter references(kChunkRefArray);
    for (const char* frame : kSavingFrames) {
        args.U32(crc(frame));
        references.U32(kResourceTypeTexture).U32(crc(frame));
    }
    object.logic->paramBlock = ParamBlockChunk(object.nameCrc, args.Build());
    object.references = references;
    return object;
}

// The vitals' composite HUD: its window, no action lists, shown and
// hidden at once, seen in play only (HUD state 0x1); its elements are the
// health bar's fill (a progress bar) and the tech counter (a plain element
// its text is set on). It holds the fill's texture loaded.
GameObjRecord VitalsObject(NameCrcFn crc)
{
    constexpr uint32_t kNoList = 0, kNoTransition = 0, kYes = 1, kNo = 0;
    constexpr float kNoAutoHide = 0.0f, kFadeTime = 0.0f;
    GameObjRecord object = HudObject(crc, kVitalsName, kVitalsClass);
    ArgsRecordWriter args(crc("CompositeHUDArgs"));
    args.U32(crc(kVitalsWindow)).U32(kNoList).U32(kNoList).U32(kNoTransition).U32(kNoTransition).F32(kNoAutoHide);
    // Seen in HUD state 0x1; not in 0x4, 0x10, 0x40, 0x100, 0x2.
    args.U32(kYes).U32(kNo).U32(kNo).U32(kNo).U32(kNo).U32(kNo);
    args.F32(kFadeTime).U32(kNo);
    object.logic->paramBlock = ParamBlockChunk(object.nameCrc, args.Build());

    ArgsRecordWriter bar(CompositeHUD::kTypeProgressBar);
    bar.U32(crc(kHealthFillWindow)).U32(kNoList).U32(kNoList);
    bar.U32(kNo).U32(kNo).F32(kHealthBarMaximum);
    bar.U32(kNoList).U32(kNoList).U32(kNoList).U32(kNoList);
    ArgsRecordWriter tech(CompositeHUD::kTypeElem);
    tech.U32(crc(kTechWindow)).U32(kNoList).U32(kNoList);
    object.paramBlocks = ParamBlockArrayChunk(2, {ParamBlockChunk(crc("HeroHudHealthBar"), bar.Build()),
                                                  ParamBlockChunk(crc("HeroHudTechCounter"), tech.Build())});
    object.references = ChunkWriter(kChunkRefArray).U32(kResourceTypeTexture).U32(crc(kHealthFillTexture));
    return object;
}

// The boss bar's element: its windows, its fill speed and no shield bar;
// it holds its textures loaded.
GameObjRecord BossBarObject(NameCrcFn crc)
{
    using Bar = HUDHealthBarDestroyer;
    GameObjRecord object = HudObject(crc, kBossBarName, kBossBarClass);
    ArgsRecordWriter args(crc("HUDHealthBarDestroyerArgs"));
    args.U32(crc(kBossBarFrameWindow)).U32(crc(kBossBarFillWindow)).U32(crc(kBossBarMarkerWindow));
    args.F32(kBossBarSpeed);
    args.U32(Bar::kNoWindowName).U32(Bar::kNoWindowName).U32(Bar::kNoWindowName).F32(0.0f);
    args.U32(crc(kBossBarWindow));
    object.logic->paramBlock = ParamBlockChunk(object.nameCrc, args.Build());
    object.references = ChunkWriter(kChunkRefArray)
                            .U32(kResourceTypeTexture)
                            .U32(crc(kBossBarFillTexture))
                            .U32(kResourceTypeTexture)
                            .U32(crc(kBossBarMarkerTexture));
    return object;
}

// The rush-back button's word, in a table of its own.
StringTable RushBackStrings(NameCrcFn crc)
{
    StringTable table;
    table.header.nameCRC = crc(kRushBackString);
    table.header.name = kRushBackString;
    TableString word;
    word.id = crc(kRushBackString);
    word.subs = {SubString{}};
    table.strings = {word};
    table.text = std::u16string(kRushBackText) + u'\0';
    return table;
}

} // namespace

HudLibrarySet RushBackButtonLibraries(NameCrcFn crc)
{
    constexpr float kTextInsetX = 0.1f, kTextInsetY = 0.2f;
    // Hidden until the button is activated, which shows it.
    HUDWindowRecord box = Window(kRushBackLeft, kRushBackTop, kRushBackWidth, kRushBackHeight, kNoName,
                                 kBackground | kTouchable, kLowerScreen);
    for (auto& corner : box.colours)
        std::copy(std::begin(kRushBackColour), std::end(kRushBackColour), corner);
    HUDWindowRecord word = Window(kTextInsetX, kTextInsetY, 1.0f - 2.0f * kTextInsetX, 1.0f - 2.0f * kTextInsetY,
                                  crc(kRushBackWindow), kVisible, kLowerScreen);
    word.attributes = kTextAttribute;
    HUDTextRecord text;
    text.style = crc(kStyle);
    text.string = crc(kRushBackString);
    HudLibrarySet set;
    set.strings = {RushBackStrings(crc)};
    set.windows.records = {WindowRecord(crc(kRushBackWindow), box, {}),
                           WindowRecord(crc(kRushBackTextWindow), word, {HUDTextChunk(text)})};
    return set;
}

std::vector<GameObjRecord> RushBackButtonObjects(NameCrcFn crc)
{
    constexpr uint32_t kShowWindow = 1, kNoVisibilityRule = 0;
    const uint32_t element = crc("GLActionArgs");
    GameObjRecord button = HudObject(crc, kRushBackName, kRushBackClass);
    // A tap forces the rush back's input on the button itself.
    const std::vector<samplelinked::Action> click = {{button.nameCrc, ClickableHUD::kActionForceWebRushBack, {}}};
    button.logic->paramBlock = ParamBlockChunk(button.nameCrc, samplelinked::LinkedArgs(crc("InGameClickButtonArgs"))
                                                                   .U32(crc(kRushBackWindow))
                                                                   .Actions(element, click)
                                                                   .U32(kShowWindow)
                                                                   .Actions(element, {})
                                                                   .Actions(element, {})
                                                                   .U32(kNoVisibilityRule)
                                                                   .Build());
    GameObjRecord manager =
        PlacedObject(ClickableHUDManager::kObjectName, kTouchManagerName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    manager.logic = GameObjLogic{crc(kTouchManagerClass)};
    return {manager, button};
}

std::vector<const char*> RushBackButtonClasses()
{
    return {kTouchManagerClass, kRushBackClass};
}

std::vector<ChunkWriter> HudDataRecords(bool gameHud)
{
    std::vector<ChunkWriter> records = {DiscardableDataChunk(FontSheet(kHudFont)), DiscardableDataChunk(Emblem())};
    for (uint32_t frame = 0; gameHud && frame < kSavingFrameCount; ++frame)
        records.push_back(DiscardableDataChunk(SavingFrame(frame)));
    if (gameHud) {
        records.push_back(DiscardableDataChunk(Plain(kBossBarGreen)));
        records.push_back(DiscardableDataChunk(Plain(kWhite)));
        records.push_back(DiscardableDataChunk(Plain(kHealthCoral)));
    }
    return records;
}

HudLibrarySet HudLibraries(NameCrcFn crc, const std::vector<uint32_t>& offsets, bool gameHud, float bossBarTop)
{
    constexpr size_t kFirstSavingRecord = 2;
    HudLibrarySet set;
    set.textures.records = {Texture(crc(kFontSheet), kSheetSide, offsets.at(0)),
                            Texture(crc(kEmblemTexture), kEmblemSide, offsets.at(1))};
    for (uint32_t frame = 0; gameHud && frame < kSavingFrameCount; ++frame)
        set.textures.records.push_back(
            Texture(crc(kSavingFrames[frame]), kEmblemSide, offsets.at(kFirstSavingRecord + frame)));
    if (gameHud) {
        constexpr size_t kFirstBossBarRecord = kFirstSavingRecord + kSavingFrameCount;
        set.textures.records.push_back(Texture(crc(kBossBarFillTexture), kEmblemSide, offsets.at(kFirstBossBarRecord)));
        set.textures.records.push_back(
            Texture(crc(kBossBarMarkerTexture), kEmblemSide, offsets.at(kFirstBossBarRecord + 1)));
        set.textures.records.push_back(
            Texture(crc(kHealthFillTexture), kEmblemSide, offsets.at(kFirstBossBarRecord + 2)));
    }
    set.fonts.records = {FontRecord(crc(kFont), FontRecordOf(kHudFont, crc(kFontSheet)))};
    set.styles.records = {StyleRecord(crc(kStyle), crc(kFont), kTextColour)};
    set.strings = {Strings(crc, gameHud)};
    set.windows = WindowLibrary(crc, gameHud, bossBarTop);
    return set;
}

std::vector<GameObjRecord> HudObjects(NameCrcFn crc, bool gameHud)
{
    GameObjRecord screens = HudObject(crc, kScreensName, kScreensClass);
    screens.references = ChunkWriter(kChunkRefArray)
                             .U32(kResourceTypeTexture)
                             .U32(crc(kFontSheet))
                             .U32(kResourceTypeTexture)
                             .U32(crc(kEmblemTexture))
                             .U32(kResourceTypeFont)
                             .U32(crc(kFont))
                             .U32(kResourceTypeTextStyle)
                             .U32(crc(kStyle));
    std::vector<GameObjRecord> objects = {HudObject(crc, kTitleName, kTitleClass),
                                          HudObject(crc, kBadgeName, kBadgeClass), screens};
    if (gameHud) {
        objects.push_back(SavingObject(crc));
        objects.push_back(VitalsObject(crc));
        objects.push_back(HudObject(crc, kStatsName, kStatsClass));
        objects.push_back(BossBarObject(crc));
    }
    return objects;
}

GameObjRecord PromptObject(NameCrcFn crc)
{
    return HudObject(crc, kPromptName, kPromptClass);
}

std::vector<const char*> HudClasses(bool gameHud)
{
    std::vector<const char*> classes = {kTitleClass, kBadgeClass, kScreensClass};
    if (gameHud) {
        classes.push_back(kSavingClass);
        classes.push_back(kVitalsClass);
        classes.push_back(kStatsClass);
        classes.push_back(kBossBarClass);
    }
    return classes;
}

} // namespace samplehero
