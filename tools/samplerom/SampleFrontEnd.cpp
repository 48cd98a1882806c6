/*
 * Builds the screens of the sample's start-up, front-end and vigilante packages, and the pieces of
 * the pause menu and the hub's map for a caller to place in a package of its own. Functions named
 * Add... or ...Hud fill a PackageHud with strings, windows and pictures; HudLibraries turns it
 * into resource libraries and HudDataRecords into texel data. Both walk the pictures in the same
 * order, since a texture finds its texels by the record's position. WithData lays a package out
 * twice to learn those positions. Names become CRCs through the function passed in, so a window,
 * string or object is tied to its users by spelling alone.
 */
#include "SampleFrontEnd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Engine/Graphics/3ds/CMTextureHeader3DS.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Gamelogic/BaseGameplay/Control/ReturnToFrontScreen.h"
#include "Gamelogic/BaseGameplay/HUD/HUDLevelSelectionMap.h"
#include "Gamelogic/BaseGameplay/Objects/Computer.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI.h"
#include "Gamelogic/BaseGameplay/Objects/Smartphone.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Common/HUD/BaseWindowComponentObj.h"
#include "Gamelogic/Common/HUD/ClickableHUDManager.h"
#include "Gamelogic/Common/HUD/HUDCredits.h"
#include "Gamelogic/Common/HUD/HUDSettings3DS.h"
#include "Gamelogic/Common/HUD/HUDSettingsAudio_Mid.h"
#include "Gamelogic/Common/HUD/HUDSettingsControls_Mid.h"
#include "Gamelogic/Common/HUD/HUDSettingsMenu_Mid.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Common/HUD/TextWindowComponent.h"
#include "Gamelogic/Common/HUD/YesNoWindowComponent.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Startup/StartupControl.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenViewer.h"
#include "Gamelogic/FrontScreen/HUD/GalleryCarousel.h"
#include "Gamelogic/FrontScreen/HUD/HUDAlternativeSuit_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDAudioEvidence_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDConceptArt_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDDifficultySelection.h"
#include "Gamelogic/FrontScreen/HUD/HUDExtras_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDFigurines_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDMainMenu_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDSaveSelect_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDStartScreen_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_Upgrade.h"
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_UpgradeOrganic.h"
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_UpgradeWebTech.h"
#include "Gamelogic/FrontScreen/Manager/FrontScreenControl_Mid.h"
#include "Gamelogic/Legal/Control/LegalControl.h"
#include "Gamelogic/Legal/HUD/LegalScreen.h"
#include "Gamelogic/Sample/SampleApartmentHubLayout.h"
#include "Gamelogic/Sample/SampleGameLayout.h"
#include "Gamelogic/Sample/SampleVigilanteLayout.h"
#include "Gamelogic/VNVigilante/HUD/VigilanteScreens.h"
#include "SampleHudKit.h"
#include "SampleLetters.h"
#include "SampleLinkedArgs.h"
#include "SampleVigilante.h"
#include "gpu/tiling.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/HUDWindowWriter.h"
#include "support/writer/ModelWriter.h"
#include "support/writer/PackageWriter.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"
#include "support/writer/StringTableWriter.h"

namespace samplefrontend {

namespace {

using namespace romwriter;
using namespace samplehud;

// The language number handed to the language map of the three packages built whole here; their
// texts exist in this one language.
constexpr uint32_t kLanguageEnglish = 1;

// ---- the font --------------------------------------------------------------

// Every block letter on a 128 x 128 sheet; white letters.
constexpr uint32_t kSheetSide = 128;
// A style's colour is ARGB while a texel is 0xRRGGBBAA. White reads the same in both orders, but
// another colour copied from one kind of constant to the other would have its alpha and channels
// moved.
constexpr uint32_t kTextColour = 0xFFFFFFFFu;

// Lists the codes of the letters in the order of kLetters. FontOf and HudDataRecords each call
// this, one for the font's record and one for the drawn sheet, so the glyph positions in the
// record match the picture as long as both get the same list and the same sheet side.
samplehud::BlockFont FrontEndFont()
{
    samplehud::BlockFont font{kSheetSide, {}};
    for (const Letter& letter : kLetters)
        font.codes += letter.code;
    return font;
}

// Backdrops are drawn first, everything else over them.
constexpr uint32_t kBackdrop = 0, kForeground = 1;

using Colour = std::array<float, 4>; // RGBA
// WindowRecord looks at the alpha alone: zero means that the window gets no background option and
// keeps its record's default colours. A black background therefore needs an alpha above zero, as
// the credits' cover has.
constexpr Colour kNoBackground = {0.0f, 0.0f, 0.0f, 0.0f};

// ---- one package's HUD -------------------------------------------------------

struct WindowDesc {
    // The CRC of the window's name, by which children, argument records and the screens refer to
    // it. Two windows of one package must not share it.
    uint32_t name;
    // The CRC of the window this one hangs under, or kNoName for a window placed directly on its
    // screen.
    uint32_t parent;
    // Left, top, width and height as fractions of the parent, or of the screen when there is no
    // parent. Values below 0 or above 1 are used on purpose: a cursor at left -0.12 lies beside
    // its parent, and the title's prompt has a picture larger than its box.
    float rect[4];
    uint8_t screen;
    bool visible;
    // For a picture window this is the tint of the picture. A tint with alpha above zero also sets
    // the background option, since WindowRecord treats both uses alike.
    Colour background;
    // Among its siblings, drawn after those of a lower priority.
    uint32_t priority;
    // The string a text window shows (kNoName: none yet); text windows only.
    bool text;
    uint32_t string;
    // The texture a picture window shows (kNoName: not a picture).
    uint32_t picture;
    // The touch point finds it (a touch button's window).
    bool touchable = false;
};

// A string and the number it is looked up by: the CRC of a name, or a constant that a screen's
// class defines. The text carries no terminator; StringsOf adds it.
struct Text {
    uint32_t id;
    std::u16string text;
};

// A square texture. The texels hold side * side * kBytesPerTexel bytes in the order PutTexel
// writes them, so they should be filled through PutTexel and not row by row.
struct Picture {
    uint32_t name;
    uint16_t side;
    Bytes texels;
};

// What a package shows: its own font (named after the package, so that
// two packages loaded at once never share it), strings, windows and
// pictures.
struct PackageHud {
    // Put before "Font", "FontSheet", "Style" and "Strings" to name the package's shared
    // resources: the prefix "Pause" gives "PauseFont". It must be set before the libraries or
    // references are built, or their CRCs would be those of the bare words.
    std::string prefix;
    std::vector<Text> strings;
    std::vector<WindowDesc> windows;
    std::vector<Picture> pictures;
    // Further styles of the package's font, each a name and a colour (ARGB).
    std::vector<std::pair<uint32_t, uint32_t>> styles;

    std::string Name(const char* what) const { return prefix + what; }
};

// The font's record points at its sheet by the CRC of "FontSheet" with the prefix. HudLibraries
// gives the texture that same name, so the two calls must keep the same spelling.
ResourceRecord FontOf(NameCrcFn crc, const PackageHud& hud)
{
    const Font font = samplehud::FontRecordOf(FrontEndFont(), crc(hud.Name("FontSheet").c_str()));
    return FontRecord(crc(hud.Name("Font").c_str()), font);
}

std::vector<ResourceRecord> StylesOf(NameCrcFn crc, const PackageHud& hud)
{
    const uint32_t font = crc(hud.Name("Font").c_str());
    std::vector<ResourceRecord> styles = {StyleRecord(crc(hud.Name("Style").c_str()), font, kTextColour)};
    for (const auto& [style, colour] : hud.styles)
        styles.push_back(StyleRecord(style, font, colour));
    return styles;
}

// Joins the texts into one run of characters and gives each entry the position where its text
// starts. In the front end's table "SAMPLE GAME" takes 11 characters and a terminator, so "EMPTY
// SLOT" starts at 12 and the string after it at 23.
StringTable StringsOf(NameCrcFn crc, const PackageHud& hud)
{
    StringTable table;
    table.header.name = hud.Name("Strings");
    table.header.nameCRC = crc(table.header.name.c_str());
    for (const Text& text : hud.strings) {
        TableString entry;
        entry.id = text.id;
        SubString sub;
        // Read before the text is appended, while the size is still the start of this entry's
        // text. The unit is a 16-bit character, not a byte.
        sub.textOffset = uint32_t(table.text.size());
        entry.subs = {sub};
        table.strings.push_back(entry);
        table.text += text.text + u'\0';
    }
    return table;
}

// Turns a description into the window's record: placement and flags in the fixed part, then a
// chunk per attribute. An attribute's bit is set in the same branch that adds its chunk, so that
// the bits always announce the chunks that follow; the text comes before the picture.
ResourceRecord WindowRecord(NameCrcFn crc, const PackageHud& hud, const WindowDesc& desc)
{
    HUDWindowRecord window;
    std::copy(std::begin(desc.rect), std::end(desc.rect), window.position);
    window.parent = desc.parent;
    window.priority = desc.priority;
    window.screen = desc.screen;
    // Any alpha above zero counts, so the dimming layers at 0.7 are backgrounds too.
    const bool background = desc.background[3] > 0.0f;
    window.options = (desc.visible ? kVisible : 0u) | (desc.screen == kUpperScreen ? kWide : 0u) |
                     (background ? kBackground : 0u) | (desc.touchable ? kTouchable : 0u);
    // A window's colour tints its picture: without a background it stays
    // white.
    if (background)
        for (auto& corner : window.colours)
            std::copy(desc.background.begin(), desc.background.end(), corner);
    std::vector<ChunkWriter> attributes;
    // Depends on the flag and not on the string: a text window whose string is kNoName still gets
    // its text attribute and style, so there is something to put words into later.
    if (desc.text) {
        window.attributes |= kTextAttribute;
        HUDTextRecord text;
        text.style = crc(hud.Name("Style").c_str());
        text.string = desc.string;
        attributes.push_back(HUDTextChunk(text));
    }
    // A picture window described with kNoName gets no 2D attribute here. The thumbnails, shop
    // icons and meter halves start in this way, without a texture.
    if (desc.picture != kNoName) {
        window.attributes |= k2DAttribute;
        attributes.push_back(PictureChunk(desc.picture));
    }
    ResourceRecord record;
    record.header.nameCRC = desc.name;
    record.classData = HUDWindowDataChunk({HUDWindowVariant(window, attributes)});
    return record;
}

// Discardable data records in file order: the font's sheet, then the
// pictures.
std::vector<ChunkWriter> HudDataRecords(const PackageHud& hud)
{
    std::vector<ChunkWriter> records = {DiscardableDataChunk(samplehud::FontSheet(FrontEndFont()))};
    for (const Picture& picture : hud.pictures)
        records.push_back(DiscardableDataChunk(picture.texels));
    return records;
}

// Builds the libraries with offsets[0] for the font's sheet and offsets[1 + i] for picture i, the
// order in which HudDataRecords returns the data. A picture added to one of the two in another
// place would show another picture's texels. The offsets need one entry per record, as at() throws
// on a shorter list; their values may be zero while sizes are being measured.
samplehud::HudLibrarySet HudLibraries(NameCrcFn crc, const PackageHud& hud, const std::vector<uint32_t>& offsets)
{
    samplehud::HudLibrarySet set;
    set.textures.records = {Texture(crc(hud.Name("FontSheet").c_str()), kSheetSide, offsets.at(0))};
    for (size_t i = 0; i < hud.pictures.size(); ++i)
        set.textures.records.push_back(Texture(hud.pictures[i].name, hud.pictures[i].side, offsets.at(1 + i)));
    set.fonts.records = {FontOf(crc, hud)};
    set.styles.records = StylesOf(crc, hud);
    set.strings = {StringsOf(crc, hud)};
    for (const WindowDesc& desc : hud.windows)
        set.windows.records.push_back(WindowRecord(crc, hud, desc));
    return set;
}

// What the HUD shows stays loaded with the object that holds it.
ChunkWriter HudReferences(NameCrcFn crc, const PackageHud& hud)
{
    // Writes pairs of a resource type and a name: the sheet, the font, the default style, the
    // further styles, then the pictures. The packages here attach the list to one object and not
    // to each screen, so the resources stay as long as that object does.
    ChunkWriter references(kChunkRefArray);
    references.U32(kResourceTypeTexture).U32(crc(hud.Name("FontSheet").c_str()));
    references.U32(kResourceTypeFont).U32(crc(hud.Name("Font").c_str()));
    references.U32(kResourceTypeTextStyle).U32(crc(hud.Name("Style").c_str()));
    for (const auto& style : hud.styles)
        references.U32(kResourceTypeTextStyle).U32(style.first);
    for (const Picture& picture : hud.pictures)
        references.U32(kResourceTypeTexture).U32(picture.name);
    return references;
}

// A package whose discardable data follows every chunk: the chunks are
// measured once and written again with the records' offsets.
Bytes WithData(const std::function<std::vector<ChunkWriter>(const std::vector<uint32_t>&)>& chunks,
               const std::vector<ChunkWriter>& records)
{
    // The zeros stand in for positions not known yet. This works because an offset takes the same
    // room whatever its value, so 'chunks' must return the same chunks in the same sizes on both
    // calls and may differ in the offsets alone.
    std::vector<uint32_t> offsets(records.size(), 0);
    // Two headers precede the first record besides the chunks measured below, the discardable
    // section's own among them. With a header of H bytes, chunks of C bytes in all and a first
    // record of A bytes, the records start at 2H + C and 2H + C + A.
    uint32_t offset = 2 * ChunkWriter::kHeaderSize;
    for (const ChunkWriter& chunk : chunks(offsets))
        offset += static_cast<uint32_t>(chunk.Build().size());
    ChunkWriter data(kChunkDiscardableSection);
    for (size_t i = 0; i < records.size(); ++i) {
        // The position is stored before the record's size is added, so it points at the start of
        // this record, its header included. The records go into the section in the same loop to
        // keep the order and the offsets together.
        offsets[i] = offset;
        offset += static_cast<uint32_t>(records[i].Build().size());
        data.Sub(records[i]);
    }
    // The second call to 'chunks' sees the filled offsets. The data section must be added last:
    // the offsets were counted with every other chunk before it.
    PackageWriter writer;
    for (const ChunkWriter& chunk : chunks(offsets))
        writer.Add(chunk);
    writer.Add(data);
    return writer.Build();
}

// An object at the origin that exists for its logic class. The logic is filled in here, which is
// why callers can write to object.logic->paramBlock without testing it first; those whose class
// takes arguments add them so.
GameObjRecord LogicObject(NameCrcFn crc, uint32_t nameCrc, const char* name, const char* logicClass)
{
    GameObjRecord object = PlacedObject(nameCrc, name, kNoNameHash, 0.0f, 0.0f, 0.0f);
    object.logic = GameObjLogic{crc(logicClass)};
    return object;
}

// Lists the logic classes a package's objects use. A class is known by the CRC of its name, as in
// LogicObject, so an object's class and its entry here must be spelled alike, and a new object's
// class has to be added to its package's list.
ChunkWriter CodeLibrary(NameCrcFn crc, const std::vector<const char*>& classes)
{
    ResourceLibrary library;
    library.chunkType = kChunkLogicCodeLibrary;
    for (const char* name : classes)
        library.records.push_back(LogicCodeRecord(crc(name), name));
    return ResourceLibraryChunk(library);
}

// The base of the other window helpers: no text, no picture, not touchable, drawn in the
// foreground. The helpers below change a few fields of its result, so a new default set here
// reaches nearly all the windows of this tool.
WindowDesc Box(uint32_t name, uint32_t parent, std::array<float, 4> rect, uint8_t screen, Colour background,
               bool visible = true)
{
    return {name,    parent, {rect[0], rect[1], rect[2], rect[3]}, screen, visible, background, kForeground, false,
            kNoName, kNoName};
}

// A box that also shows text. With kNoName as its string it starts empty and is filled by its
// screen; with a background it serves as a button or a menu row.
WindowDesc Line(uint32_t name, uint32_t parent, std::array<float, 4> rect, uint8_t screen, uint32_t string,
                Colour background = kNoBackground)
{
    WindowDesc desc = Box(name, parent, rect, screen, background);
    desc.text = true;
    desc.string = string;
    return desc;
}

// Covers its whole screen below the foreground windows. It starts hidden, so a package that wants
// it from the first frame has to set 'visible' itself, as the vigilante screens do.
WindowDesc Backdrop(uint32_t name, uint8_t screen, Colour colour)
{
    WindowDesc desc = Box(name, kNoName, {0.0f, 0.0f, 1.0f, 1.0f}, screen, colour, false);
    desc.priority = kBackdrop;
    return desc;
}

// A picture of one colour.
Picture Solid(uint32_t name, uint32_t rgba)
{
    // A single colour looks the same at any size, so eight texels a side are enough for a window
    // of whatever shape, and dozens of such pictures cost little room.
    constexpr uint16_t kSide = 8;
    Bytes texels(kSide * kSide * kBytesPerTexel, 0);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
            PutTexel(texels, kSide, x, y, rgba);
    return {name, kSide, texels};
}

// A picture window of that texture, tinted by its colour.
WindowDesc PictureBox(uint32_t name, uint32_t parent, std::array<float, 4> rect, uint8_t screen, uint32_t texture,
                      Colour tint = kNoBackground)
{
    // Without a tint the window keeps white and the picture shows in its own colours. With one,
    // the tint goes through the background colour, so a white texture takes the tint as it is and
    // a grey one a darker form of it.
    WindowDesc desc = Box(name, parent, rect, screen, tint);
    desc.picture = texture;
    return desc;
}

// A window hidden until its screen shows it, drawn at that priority.
WindowDesc Hidden(WindowDesc desc, uint32_t priority)
{
    // Works on its own copy, so a description can be built and hidden in one expression. It
    // replaces both fields: a priority set earlier on the description is lost.
    desc.visible = false;
    desc.priority = priority;
    return desc;
}

// ---- the start-up package: the legal screens ---------------------------------

constexpr Colour kLegalColour = {0.10f, 0.10f, 0.16f, 1.0f};
// The animated image: a square whose lit quarter goes round, four frames
// a second.
constexpr const char* kImageFrames[] = {"LegalImage0", "LegalImage1", "LegalImage2", "LegalImage3"};
// Sixteen texels split into four quarters of eight by eight.
constexpr uint16_t kImageSide = 16;
// Seconds a frame stays. Four frames of 0.25 make the lit quarter go round once a second.
constexpr float kImagePeriod = 0.25f;
constexpr uint32_t kImageLit = 0x40C0F0FFu, kImageDim = 0x204060FFu;

// Draws one frame by comparing the number of each texel's quarter with the frame's. Frame 1 lights
// x from 8 to 15 and y from 0 to 7, the top right; frame 2 lights the bottom right, and frame 3
// the bottom left.
Bytes ImageFrame(uint32_t frame)
{
    constexpr uint32_t kHalf = kImageSide / 2;
    Bytes texels(kImageSide * kImageSide * kBytesPerTexel, 0);
    for (uint32_t y = 0; y < kImageSide; ++y)
        for (uint32_t x = 0; x < kImageSide; ++x) {
            // Quarters clockwise from the top-left.
            const uint32_t quarter = y < kHalf ? (x < kHalf ? 0u : 1u) : (x < kHalf ? 3u : 2u);
            PutTexel(texels, kImageSide, x, y, quarter == frame ? kImageLit : kImageDim);
        }
    return texels;
}

// The two legal pages share one hidden backdrop as their parent. Page 1 is marked visible and page
// 2 hidden, so showing the backdrop brings up page 1 first, and turning the page means swapping
// the two. The loading line is outside that tree, on the lower screen, and does not depend on the
// backdrop.
PackageHud LegalHud(NameCrcFn crc)
{
    const uint32_t root = LegalScreen::kLegalRootName;
    PackageHud hud;
    hud.prefix = "Legal";
    const std::vector<std::pair<const char*, std::u16string>> lines = {{"LegalPage1Line1", u"SAMPLE GAME"},
                                                                       {"LegalPage1Line2", u"A DEMO OF THE ENGINE"},
                                                                       {"LegalPage2Line1", u"NO ORIGINAL DATA"},
                                                                       {"LegalPage2Line2", u"ALL PICTURES GENERATED"},
                                                                       {"LegalLoadingLine", u"LOADING"}};
    for (const auto& [name, text] : lines)
        hud.strings.push_back({crc(name), text});
    // No window here names this string: the text window below starts empty, and the string is in
    // the table to be found by its number.
    hud.strings.push_back({LegalScreen::kTextString, u"PLEASE WAIT"});
    hud.windows = {Backdrop(root, kUpperScreen, kLegalColour),
                   Box(LegalScreen::kPage1Name, root, {0.0f, 0.0f, 1.0f, 1.0f}, kUpperScreen, kNoBackground),
                   Line(crc("LegalPage1Line1Window"), LegalScreen::kPage1Name, {0.1f, 0.2f, 0.8f, 0.12f}, kUpperScreen,
                        crc("LegalPage1Line1")),
                   Line(crc("LegalPage1Line2Window"), LegalScreen::kPage1Name, {0.1f, 0.4f, 0.8f, 0.12f}, kUpperScreen,
                        crc("LegalPage1Line2")),
                   Box(LegalScreen::kPage2Name, root, {0.0f, 0.0f, 1.0f, 1.0f}, kUpperScreen, kNoBackground, false),
                   Line(crc("LegalPage2Line1Window"), LegalScreen::kPage2Name, {0.1f, 0.2f, 0.8f, 0.12f}, kUpperScreen,
                        crc("LegalPage2Line1")),
                   Line(crc("LegalPage2Line2Window"), LegalScreen::kPage2Name, {0.1f, 0.4f, 0.8f, 0.12f}, kUpperScreen,
                        crc("LegalPage2Line2")),
                   Line(LegalScreen::kTextName, root, {0.1f, 0.75f, 0.6f, 0.12f}, kUpperScreen, kNoName),
                   Line(LegalControl::kLoadingWindowName, kNoName, {0.3f, 0.85f, 0.5f, 0.1f}, kLowerScreen,
                        crc("LegalLoadingLine"))};
    WindowDesc image = Box(LegalScreen::kImageName, root, {0.8f, 0.7f, 0.1f, 0.16f}, kUpperScreen, kNoBackground);
    // The window starts with frame 0. The other frames are textures of the same size, so the
    // animation swaps the texture and leaves the window's rectangle alone.
    image.picture = crc(kImageFrames[0]);
    hud.windows.push_back(image);
    for (uint32_t frame = 0; frame < std::size(kImageFrames); ++frame)
        hud.pictures.push_back({crc(kImageFrames[frame]), kImageSide, ImageFrame(frame)});
    return hud;
}

// The animated image's frames (an array of texture names after the
// period) and their period.
ChunkWriter LegalImageBlock(NameCrcFn crc)
{
    // The record holds an offset and a count of 16 bits each, the period, and then the texture
    // names. The offset cannot be known before the fields ahead of the names are written, so a
    // zero keeps its place and is patched afterwards.
    ArgsRecordWriter args(LegalScreen::kImageBlockType);
    const uint32_t arrayAt = args.Pos();
    args.U16(0).U16(uint16_t(std::size(kImageFrames))).F32(kImagePeriod);
    // Counted from the offset's own position, not from the start of the record: two bytes of
    // offset, two of count and four of period make 8. A field added before the names would change
    // the result by itself, since it is measured here.
    args.PatchU16(arrayAt, uint16_t(args.Pos() - arrayAt));
    for (const char* frame : kImageFrames)
        args.U32(crc(frame));
    const ChunkWriter array = ParamBlockArrayChunk(1, {ParamBlockChunk(crc("LegalImageArgs"), args.Build())});
    return ResourceLibraryChunk(
        Library(kChunkParamBlockLibrary, {ParamBlockRecord(LegalScreen::kImageBlockName, "LegalImage", array)}));
}

// ---- the front-end package ----------------------------------------------------

constexpr Colour kBackdropColour = {0.05f, 0.08f, 0.25f, 1.0f};
constexpr Colour kLowerBackdropColour = {0.04f, 0.05f, 0.14f, 1.0f};
constexpr Colour kTitleColour = {0.60f, 0.10f, 0.10f, 1.0f};
constexpr Colour kPromptColour = {0.25f, 0.25f, 0.30f, 1.0f};
constexpr Colour kPanelColour = {0.10f, 0.15f, 0.40f, 0.9f};
constexpr Colour kItemColour = {0.20f, 0.25f, 0.50f, 1.0f};
constexpr Colour kHighlightColour = {0.80f, 0.35f, 0.10f, 1.0f};
constexpr Colour kBadgeColour = {0.95f, 0.85f, 0.20f, 1.0f};

// Named once because the string table and the level-name table both need its CRC.
constexpr const char* kLevelNameString = "SampleLevelName";

// The difficulty icons: as many bars as the difficulty's rank, lit when
// highlighted.
constexpr uint16_t kIconSide = 16;
constexpr uint32_t kIconBarLit = 0xF0B040FFu, kIconBarDim = 0x6070A0FFu, kIconGround = 0x182040FFu;
// A bar and its gap repeat every 5 texels with the gap first, so bars cover x from 2 to 4, 7 to 9
// and 12 to 14. The top margin is used at the bottom too, which leaves y from 3 to 12.
constexpr uint32_t kIconBarWidth = 3, kIconBarGap = 2, kIconBarTop = 3;

// Draws difficulty + 1 bars, so rank 0 has one and rank 2 three. The last column of texels, x =
// 15, falls in a fourth group, but it is that group's gap and stays ground whatever the rank.
Bytes DifficultyIcon(uint32_t difficulty, bool highlighted)
{
    const uint32_t bar = highlighted ? kIconBarLit : kIconBarDim;
    Bytes texels(kIconSide * kIconSide * kBytesPerTexel, 0);
    for (uint32_t y = 0; y < kIconSide; ++y)
        for (uint32_t x = 0; x < kIconSide; ++x) {
            const uint32_t column = x / (kIconBarWidth + kIconBarGap);
            const bool inBar = x % (kIconBarWidth + kIconBarGap) >= kIconBarGap && column <= difficulty &&
                               y >= kIconBarTop && y < kIconSide - kIconBarTop;
            PutTexel(texels, kIconSide, x, y, inBar ? bar : kIconGround);
        }
    return texels;
}

// The difficulty screen on the lower screen: three choices side by side,
// each an icon over its name.
void AddDifficultyScreen(NameCrcFn crc, PackageHud& hud)
{
    using Difficulty = HUDDifficultySelection;
    // The names, the texts and the class's arrays of windows and textures are read with the same
    // index, so the order from easy to hard has to be the same in all of them.
    const char* const names[Difficulty::kDifficultyCount] = {"FrontEndEasy", "FrontEndNormal", "FrontEndHard"};
    const char16_t* const texts[Difficulty::kDifficultyCount] = {u"EASY", u"NORMAL", u"HARD"};
    hud.windows.push_back(
        Box(Difficulty::kPanelName, kNoName, {0.02f, 0.15f, 0.96f, 0.7f}, kLowerScreen, kPanelColour, false));
    // Lefts of 0.02, 0.35 and 0.68; the last choice ends at 0.99, just inside the panel.
    constexpr float kLeft = 0.02f, kStep = 0.33f, kWidth = 0.31f;
    for (uint32_t i = 0; i < Difficulty::kDifficultyCount; ++i) {
        const float left = kLeft + kStep * float(i);
        hud.strings.push_back({crc(names[i]), texts[i]});
        hud.windows.push_back(Line(Difficulty::kOptionNames[i], Difficulty::kPanelName, {left, 0.6f, kWidth, 0.3f},
                                   kLowerScreen, crc(names[i]), kItemColour));
        // Placed in the panel's fractions and not under the option, so 'left' serves both. A
        // margin of 0.06 on either side of 0.19 fills the choice's width of 0.31 and centres the
        // icon. Both looks of the icon are added as pictures, though the window starts with the
        // normal one.
        WindowDesc icon = Box(Difficulty::kIconNames[i], Difficulty::kPanelName, {left + 0.06f, 0.1f, 0.19f, 0.4f},
                              kLowerScreen, kNoBackground);
        icon.picture = Difficulty::kNormalTextures[i];
        hud.windows.push_back(icon);
        hud.pictures.push_back({Difficulty::kNormalTextures[i], kIconSide, DifficultyIcon(i, false)});
        hud.pictures.push_back({Difficulty::kHighlightedTextures[i], kIconSide, DifficultyIcon(i, true)});
    }
    // Hangs under the first option and fills it, so moving the highlight means giving it another
    // parent with no new rectangle. It is a text window without a string, which lets it carry the
    // words it would otherwise cover.
    hud.windows.push_back(Line(Difficulty::kHighlightName, Difficulty::kOptionNames[0], {0.0f, 0.0f, 1.0f, 1.0f},
                               kLowerScreen, kNoName, kHighlightColour));
}

// The title's prompt: a grey box on the lower screen with the words over
// it drawn as a picture, which fades with the box as the prompt blinks.
constexpr std::array<float, 4> kPromptRect = {0.2f, 0.45f, 0.6f, 0.15f};
constexpr const char16_t* kPromptWords = u"PRESS START";
// Each of a letter's dots is a square of texels, and a texel a pixel of the
// lower screen, as the font's letters are drawn twice their size.
constexpr uint16_t kWordsSide = 256;
// Texels along a dot's side. Changing it changes the size of the words on the screen, as the
// picture is shown one texel to a pixel; the words still have to fit in kWordsSide.
constexpr uint32_t kWordsDot = 2;
// Dots between two letters' left edges.
constexpr uint32_t kWordsAdvance = kLetterWidth + 1;
// The picture's width on the lower screen (its height the same).
constexpr float kWordsWidth = kWordsSide;
// The lower screen's size in pixels, needed to turn a size in pixels into fractions of a window.
constexpr float kLowerWidth = 320.0f, kLowerHeight = 240.0f;
constexpr uint32_t kWordsTexel = 0xFFFFFFFFu;

// 'left' and 'top' are texels, already multiplied by the dot's size, and the whole dot has to lie
// inside the sheet.
void PutDot(Bytes& texels, uint32_t left, uint32_t top)
{
    for (uint32_t y = 0; y < kWordsDot; ++y)
        for (uint32_t x = 0; x < kWordsDot; ++x)
            PutTexel(texels, kWordsSide, left + x, top + y, kWordsTexel);
}

// Draws the words from the font's dot patterns into the middle of a clear square. Being a picture
// and not text, they take the window's fading together with the box.
Picture PromptWords(NameCrcFn crc)
{
    const std::u16string words = kPromptWords;
    // Each character takes its width and a gap of one dot, but nothing follows the last one, so
    // one dot is taken off before scaling. The space in the middle counts as a full character.
    const uint32_t width = (uint32_t(words.size()) * kWordsAdvance - 1) * kWordsDot;
    // Half of what the words leave free on either side. The subtraction is unsigned, so the words
    // must be no wider than the sheet's 256 texels; longer words need a larger sheet or smaller
    // dots.
    const uint32_t left = (kWordsSide - width) / 2, top = (kWordsSide - kLetterHeight * kWordsDot) / 2;
    Bytes texels(kWordsSide * kWordsSide * kBytesPerTexel, 0);
    for (size_t i = 0; i < words.size(); ++i) {
        // A space has no dots to draw. The gap still appears, because the letters' places come
        // from the index i and not from a running position.
        if (words[i] == u' ')
            continue;
        // A character missing from kLetters leaves the search at the end of the array. The test in
        // the loop below comes before the rows are read, so such a character becomes a gap.
        const Letter* letter =
            std::find_if(std::begin(kLetters), std::end(kLetters), [&](const Letter& l) { return l.code == words[i]; });
        for (uint32_t y = 0; y < kLetterHeight; ++y)
            for (uint32_t x = 0; x < kLetterWidth; ++x)
                if (letter != std::end(kLetters) && letter->rows[y][x] == '#')
                    PutDot(texels, left + (uint32_t(i) * kWordsAdvance + x) * kWordsDot, top + y * kWordsDot);
    }
    return {crc("FrontEndPromptWords"), kWordsSide, texels};
}

// Square on the screen and centred on the box: the words keep their shape.
WindowDesc PromptWordsWindow(NameCrcFn crc)
{
    // The box is 0.6 * 320 = 192 pixels wide and 0.15 * 240 = 36 high. A picture of 256 pixels is
    // therefore 1.33 boxes wide and 7.11 high, and centring it gives a left of -0.17 and a top of
    // -3.06. It reaches far outside the box, but only clear texels lie there.
    const float boxWidth = kPromptRect[2] * kLowerWidth, boxHeight = kPromptRect[3] * kLowerHeight;
    const float width = kWordsWidth / boxWidth, height = kWordsWidth / boxHeight;
    return PictureBox(crc("FrontEndPromptWordsWindow"), HUDStartScreen_Mid::kPromptName,
                      {(1.0f - width) / 2.0f, (1.0f - height) / 2.0f, width, height}, kLowerScreen,
                      crc("FrontEndPromptWords"));
}

// ---- the extras menu and its screens --------------------------------------------

constexpr Colour kCreditsCoverColour = {0.0f, 0.0f, 0.0f, 1.0f};
// A locked item's picture: dark grey; an arrow: the highlight's orange.
constexpr uint32_t kLockedTexel = 0x404048FFu;
constexpr uint32_t kArrowTexel = 0xD05A1AFFu;
// These four names are each used both where a picture or string is made and where a window or
// argument record asks for it.
constexpr const char* kLockedPicture = "ExtrasLockedPicture";
constexpr const char* kArrowPicture = "ExtrasArrowPicture";
constexpr const char* kLockedTitle = "ExtrasLocked";
constexpr const char* kLockedSign = "ExtrasLockedSign";
// The credits lie over everything of the front end, their cover over them.
constexpr uint32_t kCreditsPriority = 7, kCreditsCoverPriority = 8;
// A heading's or a names line's height: a line of letters and a gap.
constexpr float kCreditLineHeight = 0.14f;

// The extras menu's choices in the order of its targets.
struct ExtrasChoice {
    // The name of the choice's string. Its CRC is the string's number and also what the menu's row
    // shows.
    const char* string;
    const char16_t* text;
    // A readable label for the object. The object is found by the CRC in
    // HUDExtras_Mid::kTargetNames, not by this text.
    const char* objectLabel;
    // The class that runs the screen. It goes into both the object and the package's list of
    // classes.
    const char* logicClass;
};

// The index joins several tables: the menu's rows, the objects' names and the functions in
// ExtrasObjects that write the arguments. Moving an entry means moving its partner in that last
// array and the numbers in kBadgeChoices.
constexpr ExtrasChoice kExtrasChoices[HUDExtras_Mid::kChoiceCount] = {
    {"ExtrasArt", u"CONCEPT ART", "ExtrasConceptArt", "HUDConceptArt_Mid"},
    {"ExtrasEvidence", u"AUDIO EVIDENCE", "ExtrasAudioEvidence", "HUDAudioEvidence_Mid"},
    {"ExtrasFigurines", u"FIGURINES", "ExtrasFigurines", "HUDFigurines_Mid"},
    {"ExtrasSuits", u"SUITS", "ExtrasSuits", "HUDAlternativeSuit_Mid"},
    {"ExtrasCredits", u"CREDITS", "ExtrasCredits", "HUDCredits"}};
// Beside which choice each badge (new suit, evidence, biography, art) shows.
constexpr uint32_t kBadgeChoices[HUDExtras_Mid::BADGE_COUNT] = {3, 1, 2, 0};

// The credits: a heading and a line of names per block.
struct CreditBlock {
    // The heading's string name; its CRC goes into the string table with titleText and into the
    // credits' arguments. The two fields after the next one do the same for the names.
    const char* title;
    const char16_t* titleText;
    const char* names;
    const char16_t* namesText;
};

constexpr CreditBlock kCreditBlocks[] = {{"CreditsGame", u"SAMPLE GAME", "CreditsGameNames", u"THE ENGINE TEAM"},
                                         {"CreditsPictures", u"PICTURES", "CreditsPicturesNames", u"THE ROM TOOL"},
                                         {"CreditsSound", u"SOUND", "CreditsSoundNames", u"THE SOUND ENGINE"},
                                         {"CreditsThanks", u"THANKS", "CreditsThanksNames", u"FOR PLAYING"}};

// The concept-art gallery's items, none unlocked in a new game.
constexpr uint32_t kArtItems = 3;

// Item 2 gives "ExtrasArtTitle2". AddGalleries makes the strings and ConceptArtArgs refers to
// them, so both get the name from here.
std::string ArtTitle(uint32_t item)
{
    return "ExtrasArtTitle" + std::to_string(item);
}

// A carousel strip across a panel: four thumbnails with their markers of
// new content, and the two arrows at its ends.
void AddCarousel(NameCrcFn crc, const GalleryCarousel::Names& names, uint32_t parent, PackageHud& hud)
{
    // Thumbnails start at 0.10, 0.31, 0.52 and 0.73, and the last ends at 0.90. That leaves room
    // for the arrows, which cover 0.02 to 0.07 on the left and 0.93 to 0.98 on the right.
    constexpr float kLeft = 0.1f, kStep = 0.21f, kWidth = 0.17f, kTop = 0.42f, kHeight = 0.3f;
    for (uint32_t i = 0; i < GalleryCarousel::kSlots; ++i) {
        // The thumbnails have no texture yet; which item a slot shows depends on how far the strip
        // has scrolled.
        hud.windows.push_back(PictureBox(names.mThumbnails[i], parent,
                                         {kLeft + kStep * float(i), kTop, kWidth, kHeight}, kLowerScreen, kNoName));
        hud.windows.push_back(
            Hidden(Box(names.mMarkers[i], names.mThumbnails[i], {0.7f, 0.0f, 0.3f, 0.3f}, kLowerScreen, kBadgeColour),
                   kForeground));
    }
    // Both arrows are the same plain orange picture, so their place at the ends of the strip tells
    // them apart. They start hidden, to be shown when there is something to scroll to.
    const float arrowLeft[GalleryCarousel::kArrows] = {0.02f, 0.93f};
    for (uint32_t i = 0; i < GalleryCarousel::kArrows; ++i)
        hud.windows.push_back(Hidden(PictureBox(names.mArrows[i], parent, {arrowLeft[i], kTop + 0.08f, 0.05f, 0.14f},
                                                kLowerScreen, crc(kArrowPicture)),
                                     kForeground));
}

// A screen's panel on the lower screen, hidden, with its heading.
void AddPanel(NameCrcFn crc, uint32_t panel, const char* heading, const char16_t* text, PackageHud& hud)
{
    // The heading's name has two uses: its CRC numbers the string, and with "Window" added it
    // names the line that shows it. Two panels must therefore not share a heading name, even if
    // their words are the same.
    hud.windows.push_back(Box(panel, kNoName, {0.05f, 0.08f, 0.9f, 0.84f}, kLowerScreen, kPanelColour, false));
    const std::string window = std::string(heading) + "Window";
    hud.strings.push_back({crc(heading), text});
    hud.windows.push_back(Line(crc(window.c_str()), panel, {0.05f, 0.04f, 0.9f, 0.16f}, kLowerScreen, crc(heading)));
}

void AddExtrasMenu(NameCrcFn crc, PackageHud& hud)
{
    using Extras = HUDExtras_Mid;
    hud.windows.push_back(
        Box(Extras::kPanelName, kNoName, {0.1f, 0.05f, 0.8f, 0.9f}, kLowerScreen, kPanelColour, false));
    // Five rows start at 0.04, 0.23, 0.42, 0.61 and 0.80 and the last ends at 0.96. A sixth would
    // need a smaller step.
    constexpr float kTop = 0.04f, kStep = 0.19f, kHeight = 0.16f;
    for (uint32_t i = 0; i < Extras::kChoiceCount; ++i) {
        hud.strings.push_back({crc(kExtrasChoices[i].string), kExtrasChoices[i].text});
        hud.windows.push_back(Line(Extras::kChoiceNames[i], Extras::kPanelName,
                                   {0.05f, kTop + kStep * float(i), 0.9f, kHeight}, kLowerScreen,
                                   crc(kExtrasChoices[i].string), kItemColour));
    }
    hud.windows.push_back(Line(Extras::kHighlightName, Extras::kChoiceNames[0], {0.0f, 0.0f, 1.0f, 1.0f}, kLowerScreen,
                               kNoName, kHighlightColour));
    // A badge hangs under the row it belongs to and not under the panel. kBadgeChoices turns the
    // badge's number into the row's: badge 0 goes to row 3, SUITS, and badge 3 to row 0, CONCEPT
    // ART.
    for (uint32_t badge = 0; badge < Extras::BADGE_COUNT; ++badge)
        hud.windows.push_back(Hidden(Box(Extras::kBadgeNames[badge], Extras::kChoiceNames[kBadgeChoices[badge]],
                                         {0.92f, 0.25f, 0.05f, 0.5f}, kLowerScreen, kBadgeColour),
                                     kForeground));
}

void AddGalleries(NameCrcFn crc, PackageHud& hud)
{
    using Art = HUDConceptArt_Mid;
    using Evidence = HUDAudioEvidence_Mid;
    // The two galleries are built alike: a panel with its heading, an empty title line at the
    // bottom and a carousel between them. The concept art adds two windows on the upper screen,
    // the evidence a sign that covers the space between the heading and the strip.
    AddPanel(crc, Art::kPanelName, "ExtrasArtHeading", u"CONCEPT ART", hud);
    hud.windows.push_back(Line(Art::kTitleName, Art::kPanelName, {0.05f, 0.78f, 0.9f, 0.16f}, kLowerScreen, kNoName));
    AddCarousel(crc, Art::kCarouselNames, Art::kPanelName, hud);
    // The selected picture on the upper screen, and where it grows to.
    hud.windows.push_back(
        Hidden(PictureBox(Art::kPreviewName, kNoName, {0.3f, 0.2f, 0.4f, 0.6f}, kUpperScreen, crc(kLockedPicture)),
               kForeground));
    // This window has no colour, text or picture: it supplies a rectangle, the whole upper screen,
    // for the preview to grow to.
    hud.windows.push_back(
        Hidden(Box(Art::kFullViewName, kNoName, {0.0f, 0.0f, 1.0f, 1.0f}, kUpperScreen, kNoBackground), kBackdrop));
    // One title per item, with the same words. The count must match the items that ConceptArtArgs
    // writes, which refer to these strings by number.
    for (uint32_t item = 0; item < kArtItems; ++item)
        hud.strings.push_back({crc(ArtTitle(item).c_str()), u"A SKETCH"});

    AddPanel(crc, Evidence::kPanelName, "ExtrasEvidenceHeading", u"AUDIO EVIDENCE", hud);
    hud.windows.push_back(
        Line(Evidence::kTitleName, Evidence::kPanelName, {0.05f, 0.78f, 0.9f, 0.16f}, kLowerScreen, kNoName));
    AddCarousel(crc, Evidence::kCarouselNames, Evidence::kPanelName, hud);
    hud.strings.push_back({crc(kLockedSign), u"LOCKED"});
    hud.windows.push_back(Hidden(Line(Evidence::kLockedOverlayName, Evidence::kPanelName, {0.05f, 0.22f, 0.9f, 0.16f},
                                      kLowerScreen, crc(kLockedSign)),
                                 kForeground));
}

// The two viewers share their strip and name window: they hang under the
// figurines' list, and the suits' list says that none is there yet.
void AddViewers(NameCrcFn crc, PackageHud& hud)
{
    using Viewer = FrontScreenViewer;
    // The lists are ordinary panels, but the strip, its arrows and the name window can hang under
    // one parent only. They are given to the figurines, and the suits' panel has a fixed line of
    // text in their place.
    const uint32_t figurines = HUDFigurines_Mid::kListName, suits = HUDAlternativeSuit_Mid::kListName;
    AddPanel(crc, figurines, "ExtrasFigurinesHeading", u"FIGURINES", hud);
    AddPanel(crc, suits, "ExtrasSuitsHeading", u"SUITS", hud);
    hud.windows.push_back(
        Line(crc("ExtrasSuitsLocked"), suits, {0.05f, 0.4f, 0.9f, 0.16f}, kLowerScreen, crc(kLockedTitle)));
    hud.windows.push_back(Line(Viewer::kNameWindowName, figurines, {0.05f, 0.22f, 0.9f, 0.16f}, kLowerScreen, kNoName));
    // The viewer's class keeps its window names in arrays of its own. They are copied into the
    // form AddCarousel takes, so that the viewers' strip has the same layout as the galleries'.
    GalleryCarousel::Names names = {};
    for (uint32_t i = 0; i < GalleryCarousel::kSlots; ++i) {
        names.mThumbnails[i] = Viewer::kThumbnailNames[i];
        names.mMarkers[i] = Viewer::kBadgeNames[i];
    }
    for (uint32_t i = 0; i < GalleryCarousel::kArrows; ++i)
        names.mArrows[i] = Viewer::kArrowNames[i];
    AddCarousel(crc, names, figurines, hud);
    // The biography over the upper screen.
    hud.windows.push_back(
        Box(HUDFigurines_Mid::kBioPanelName, kNoName, {0.1f, 0.2f, 0.8f, 0.6f}, kUpperScreen, kPanelColour, false));
    hud.windows.push_back(Line(HUDFigurines_Mid::kBioTextName, HUDFigurines_Mid::kBioPanelName,
                               {0.05f, 0.1f, 0.9f, 0.8f}, kUpperScreen, kNoName));
}

// The credits on the upper screen: a panel of blocks that scrolls over the
// movie, under a black cover that fades.
void AddCredits(NameCrcFn crc, PackageHud& hud)
{
    using Credits = HUDCredits;
    // The root has no background, so what plays behind the credits stays visible between the
    // lines. Inside it the cover's priority of 8 puts it over the text panel, which has that of
    // the foreground.
    hud.windows.push_back(Hidden(
        Box(Credits::kRootName, kNoName, {0.0f, 0.0f, 1.0f, 1.0f}, kUpperScreen, kNoBackground), kCreditsPriority));
    hud.windows.push_back(
        Hidden(Box(Credits::kTextPanelName, Credits::kRootName, {0.1f, 0.0f, 0.8f, 1.0f}, kUpperScreen, kNoBackground),
               kForeground));
    // Both templates start at the top of the panel without words. No line is made here for a given
    // block: the table below adds strings alone, and CreditsArgs lists which heading goes with
    // which names.
    hud.windows.push_back(Line(Credits::kTitleTemplateName, Credits::kTextPanelName,
                               {0.0f, 0.0f, 1.0f, kCreditLineHeight}, kUpperScreen, kNoName));
    hud.windows.push_back(Line(Credits::kNamesTemplateName, Credits::kTextPanelName,
                               {0.1f, 0.0f, 0.8f, kCreditLineHeight}, kUpperScreen, kNoName));
    hud.windows.push_back(Hidden(
        Box(Credits::kCoverName, Credits::kRootName, {0.0f, 0.0f, 1.0f, 1.0f}, kUpperScreen, kCreditsCoverColour),
        kCreditsCoverPriority));
    for (const CreditBlock& block : kCreditBlocks) {
        hud.strings.push_back({crc(block.title), block.titleText});
        hud.strings.push_back({crc(block.names), block.namesText});
    }
}

// The string and the pictures for locked items are added here, once, because several of the
// screens use them. Adding them in the screens' own functions would put the same names into the
// libraries more than once.
void AddExtras(NameCrcFn crc, PackageHud& hud)
{
    AddExtrasMenu(crc, hud);
    AddGalleries(crc, hud);
    AddViewers(crc, hud);
    AddCredits(crc, hud);
    hud.strings.push_back({crc(kLockedTitle), u"NOT UNLOCKED YET"});
    hud.pictures.push_back(Solid(crc(kLockedPicture), kLockedTexel));
    hud.pictures.push_back(Solid(crc(kArrowPicture), kArrowTexel));
}

// ---- the options the main menu opens --------------------------------------------

// A switch: lit when on, dark when off.
constexpr uint32_t kSwitchOnTexel = 0xF0F0F0FFu, kSwitchOffTexel = 0x383838FFu;
// A row's label: blue, or orange while the row is the current one; a
// volume's bar green; the arrows that step it white on the row.
constexpr uint32_t kLabelTexel = 0x334080FFu, kLabelCurrentTexel = 0xCC5A1AFFu;
constexpr uint32_t kVolumeBarTexel = 0x40C060FFu, kStepArrowTexel = 0xF0F0F0FFu;
// The cursor underlines the cell it is in.
constexpr std::array<float, 4> kCursorRect = {0.0f, 0.85f, 1.0f, 0.15f};
// Rows start at 0.20, 0.39, 0.58 and 0.77 and the fourth ends at 0.92. The audio screen uses all
// four, the controls screen the first three.
constexpr float kOptionRowTop = 0.2f, kOptionRowStep = 0.19f, kOptionRowHeight = 0.15f;
// Wide enough for the longest label of each screen.
constexpr float kAudioLabelWidth = 0.5f, kControlsLabelWidth = 0.72f;
constexpr uint16_t kArrowSide = 8;

// An arrow pointing left or right: a triangle on a clear ground.
Picture ArrowPicture(uint32_t name, bool right)
{
    // The rows are measured from the middle and the columns from the tip, and a texel is filled
    // when it is at least twice as far from the tip as from the middle. Rows 3 and 4 are filled
    // across all 8 texels, while rows 0 and 7, at distance 3, keep the 2 next to the base. 'right'
    // turns the columns round.
    constexpr uint32_t kHalf = kArrowSide / 2;
    Bytes texels(kArrowSide * kArrowSide * kBytesPerTexel, 0);
    for (uint32_t y = 0; y < kArrowSide; ++y) {
        const uint32_t fromMiddle = y < kHalf ? kHalf - 1 - y : y - kHalf;
        for (uint32_t x = 0; x < kArrowSide; ++x) {
            const uint32_t fromTip = right ? kArrowSide - 1 - x : x;
            if (fromTip >= fromMiddle * 2)
                PutTexel(texels, kArrowSide, x, y, kStepArrowTexel);
        }
    }
    return {name, kArrowSide, texels};
}

// Shared by the labels and by the controls beside them, which keeps both on one line when the
// constants change.
float OptionRowTop(uint32_t row)
{
    return kOptionRowTop + kOptionRowStep * float(row);
}

// A row's label: a picture window whose texture marks the current row,
// with its words over it.
void AddOptionLabel(NameCrcFn crc, PackageHud& hud, uint32_t name, uint32_t parent, uint32_t row, float width,
                    const std::string& string, const char16_t* text)
{
    // The label begins with the normal texture; the first row is not marked here. Both settings
    // screens use the audio screen's texture for it, so a change of that texture shows on both.
    // The words are a child window, so changing the picture does not touch them.
    hud.windows.push_back(PictureBox(name, parent, {0.02f, OptionRowTop(row), width, kOptionRowHeight}, kLowerScreen,
                                     HUDSettingsAudio_Mid::kLabelNormalTexture));
    hud.strings.push_back({crc(string.c_str()), text});
    hud.windows.push_back(Line(crc((string + "Window").c_str()), name, {0.02f, 0.1f, 0.96f, 0.8f}, kLowerScreen,
                               crc(string.c_str())));
}

void AddOptionTitle(NameCrcFn crc, PackageHud& hud, uint32_t root, const char* string, const char16_t* text)
{
    hud.strings.push_back({crc(string), text});
    hud.windows.push_back(Line(crc((std::string(string) + "Window").c_str()), root, {0.05f, 0.03f, 0.9f, 0.14f},
                               kLowerScreen, crc(string)));
}

// The settings menu: AUDIO and CONTROLS, the highlight under the current
// one.
void AddSettingsMenu(NameCrcFn crc, PackageHud& hud)
{
    using Menu = HUDSettingsMenu_Mid;
    // The menu's panel starts hidden. The rows and the highlight inside are marked visible, so
    // showing the panel is enough to bring up the whole menu.
    hud.windows.push_back(
        Hidden(Box(Menu::kLowerRootName, kNoName, {0.1f, 0.1f, 0.8f, 0.8f}, kLowerScreen, kPanelColour), kForeground));
    AddOptionTitle(crc, hud, Menu::kLowerRootName, "OptionsTitle", u"OPTIONS");
    // The order must follow the menu's entries, as OptionsObjects gives screen 0 to the audio
    // settings and screen 1 to the controls.
    const char* const strings[Menu::kEntryCount] = {"OptionsAudio", "OptionsControls"};
    const char16_t* const texts[Menu::kEntryCount] = {u"AUDIO", u"CONTROLS"};
    // Two rows, at 0.30 to 0.50 and at 0.58 to 0.78.
    constexpr float kTop = 0.3f, kStep = 0.28f, kHeight = 0.2f;
    for (uint32_t i = 0; i < Menu::kEntryCount; ++i) {
        hud.strings.push_back({crc(strings[i]), texts[i]});
        hud.windows.push_back(Line(Menu::kEntryNames[i], Menu::kLowerRootName,
                                   {0.05f, kTop + kStep * float(i), 0.9f, kHeight}, kLowerScreen, crc(strings[i]),
                                   kItemColour));
    }
    hud.windows.push_back(Line(Menu::kHighlightName, Menu::kEntryNames[0], {0.0f, 0.0f, 1.0f, 1.0f}, kLowerScreen,
                               kNoName, kHighlightColour));
}

// The audio settings: three volumes, each a bar between a decrease and an
// increase arrow, and the subtitles switch.
void AddAudioSettings(NameCrcFn crc, PackageHud& hud)
{
    using Audio = HUDSettingsAudio_Mid;
    // A volume has two cells the cursor can stand in, the arrows at 0.54 to 0.60 and 0.90 to 0.96,
    // with the bar between them at 0.62 to 0.88. The subtitles have one wide cell over the same
    // span, so the right-hand edges line up.
    const uint32_t root = Audio::kLowerRootName;
    hud.windows.push_back(
        Hidden(Box(root, kNoName, {0.04f, 0.06f, 0.92f, 0.88f}, kLowerScreen, kPanelColour), kForeground));
    AddOptionTitle(crc, hud, root, "OptionsAudioTitle", u"AUDIO");
    const char16_t* const labels[Audio::ROW_COUNT] = {u"MUSIC", u"EFFECTS", u"VOICES", u"SUBTITLES"};
    // The last row is the one with a switch. The class's arrays still have a line for it, but its
    // second cell and its bar get no window, which is what the early 'continue' skips.
    constexpr uint32_t kSwitchRow = Audio::ROW_COUNT - 1;
    for (uint32_t row = 0; row < Audio::ROW_COUNT; ++row) {
        const float top = OptionRowTop(row);
        AddOptionLabel(crc, hud, Audio::kLabelNames[row], root, row, kAudioLabelWidth,
                       "OptionsAudioRow" + std::to_string(row), labels[row]);
        if (row == kSwitchRow) {
            hud.windows.push_back(
                Box(Audio::kCellNames[row][0], root, {0.54f, top, 0.42f, kOptionRowHeight}, kLowerScreen, kItemColour));
            // The switch starts lit and the one on the controls screen dark. These are the looks
            // before the screen has set them from the settings.
            hud.windows.push_back(PictureBox(Audio::kIconName, Audio::kCellNames[row][0], {0.04f, 0.15f, 0.2f, 0.7f},
                                             kLowerScreen, Audio::kIconOnTexture));
            continue;
        }
        hud.windows.push_back(PictureBox(Audio::kCellNames[row][0], root, {0.54f, top, 0.06f, kOptionRowHeight},
                                         kLowerScreen, crc("OptionsArrowLess")));
        hud.windows.push_back(PictureBox(Audio::kBarNames[row], root, {0.62f, top + 0.03f, 0.26f, 0.09f},
                                         kLowerScreen, crc("OptionsVolumeBar")));
        hud.windows.push_back(PictureBox(Audio::kCellNames[row][1], root, {0.9f, top, 0.06f, kOptionRowHeight},
                                         kLowerScreen, crc("OptionsArrowMore")));
    }
    // The cursor begins under the first volume's decrease arrow. It is sized in fractions of its
    // parent, so in the wide subtitles cell it becomes as wide as that cell.
    hud.windows.push_back(Box(Audio::kCursorName, Audio::kCellNames[0][0], kCursorRect, kLowerScreen,
                              kHighlightColour));
    hud.pictures.push_back(ArrowPicture(crc("OptionsArrowLess"), false));
    hud.pictures.push_back(ArrowPicture(crc("OptionsArrowMore"), true));
    hud.pictures.push_back(Solid(crc("OptionsVolumeBar"), kVolumeBarTexel));
}

// The controls settings: the camera's two axes and the message box, each
// a switch; the upper screen says how to use them.
void AddControlsSettings(NameCrcFn crc, PackageHud& hud)
{
    using Controls = HUDSettingsControls_Mid;
    // Each row has one cell, so the cursor moves up and down only. The label is wider than the
    // audio screen's, 0.72 against 0.5, and the cell starts at 0.76 to make room for it.
    const uint32_t root = Controls::kLowerRootName;
    hud.windows.push_back(
        Hidden(Box(root, kNoName, {0.04f, 0.06f, 0.92f, 0.88f}, kLowerScreen, kPanelColour), kForeground));
    AddOptionTitle(crc, hud, root, "OptionsControlsTitle", u"CONTROLS");
    const char16_t* const labels[Controls::ROW_COUNT] = {u"INVERT X AXIS", u"INVERT Y AXIS", u"MESSAGE BOX"};
    for (uint32_t row = 0; row < Controls::ROW_COUNT; ++row) {
        AddOptionLabel(crc, hud, Controls::kLabelNames[row], root, row, kControlsLabelWidth,
                       "OptionsControlsRow" + std::to_string(row), labels[row]);
        hud.windows.push_back(Box(Controls::kTargetNames[row], root, {0.76f, OptionRowTop(row), 0.2f, kOptionRowHeight},
                                  kLowerScreen, kItemColour));
        hud.windows.push_back(PictureBox(Controls::kIconNames[row], Controls::kTargetNames[row],
                                         {0.25f, 0.15f, 0.5f, 0.7f}, kLowerScreen, Controls::kIconOffTexture));
    }
    hud.windows.push_back(Box(Controls::kCursorName, Controls::kTargetNames[0], kCursorRect, kLowerScreen,
                              kHighlightColour));
    // The hints lie on the other screen and so need a root of their own, which is hidden and has
    // to be shown and hidden together with the lower one.
    hud.windows.push_back(Hidden(
        Box(Controls::kUpperRootName, kNoName, {0.1f, 0.2f, 0.8f, 0.6f}, kUpperScreen, kPanelColour), kForeground));
    const std::pair<const char*, const char16_t*> hints[] = {{"OptionsHint0", u"LIT SWITCHES ARE ON"},
                                                             {"OptionsHint1", u"A: SWITCH   B: BACK"}};
    for (size_t i = 0; i < std::size(hints); ++i) {
        hud.strings.push_back({crc(hints[i].first), hints[i].second});
        hud.windows.push_back(Line(crc((std::string(hints[i].first) + "Window").c_str()), Controls::kUpperRootName,
                                   {0.05f, 0.15f + 0.4f * float(i), 0.9f, 0.3f}, kUpperScreen, crc(hints[i].first)));
    }
}

// The three screens name textures that they do not make; the shared ones are added after them,
// once each. The order of windows and pictures does not matter for that, since a window refers to
// its texture by name.
void AddOptions(NameCrcFn crc, PackageHud& hud)
{
    AddSettingsMenu(crc, hud);
    AddAudioSettings(crc, hud);
    AddControlsSettings(crc, hud);
    // The audio and the controls screens share their labels' and
    // switches' textures.
    hud.pictures.push_back(Solid(HUDSettingsAudio_Mid::kLabelNormalTexture, kLabelTexel));
    hud.pictures.push_back(Solid(HUDSettingsAudio_Mid::kLabelHighlightedTexture, kLabelCurrentTexel));
    hud.pictures.push_back(Solid(HUDSettingsAudio_Mid::kIconOnTexture, kSwitchOnTexel));
    hud.pictures.push_back(Solid(HUDSettingsAudio_Mid::kIconOffTexture, kSwitchOffTexel));
}

// The settings menu behind the main menu's OPTIONS and its two screens;
// the audio screen's row lists are empty.
std::vector<GameObjRecord> OptionsObjects(NameCrcFn crc, std::vector<const char*>& classes)
{
    // Returns the objects and also appends their classes to the caller's list, so it has to run
    // before the code library is built. The audio settings are made apart from the other two
    // because they alone take arguments: four words, each an empty list.
    constexpr uint32_t kEmptyList = 0;
    using Menu = HUDSettingsMenu_Mid;
    classes.insert(classes.end(), {"HUDSettingsMenu_Mid", "HUDSettingsAudio_Mid", "HUDSettingsControls_Mid"});
    GameObjRecord audio = LogicObject(crc, Menu::kScreenNames[0], "FrontEndAudioSettings", "HUDSettingsAudio_Mid");
    audio.logic->paramBlock =
        ParamBlockChunk(audio.nameCrc, ArgsRecordWriter(crc("HUDSettingsAudioArgs"))
                                           .U32(kEmptyList)
                                           .U32(kEmptyList)
                                           .U32(kEmptyList)
                                           .U32(kEmptyList)
                                           .Build());
    return {LogicObject(crc, FrontScreenKit::kOption1ScreenName, "FrontEndOptions", "HUDSettingsMenu_Mid"), audio,
            LogicObject(crc, Menu::kScreenNames[1], "FrontEndControlsSettings", "HUDSettingsControls_Mid")};
}

// Collects the whole front end into one description: the title, the save slots and the main menu
// here, the rest through the Add functions. Apart from the title's line, its prompt and the words
// on it, the trees start from a hidden window, so the title is what shows at first.
PackageHud FrontEndHud(NameCrcFn crc)
{
    using Menu = HUDMainMenu_Mid;
    using Saves = HUDSaveSelect_Mid;
    PackageHud hud;
    hud.prefix = "FrontEnd";
    // "FrontEndChoice0" to "FrontEndChoice3" are found again by number in the loop over the main
    // menu's choices. Another choice needs both its string here and a place in that loop's layout.
    hud.strings = {{crc("FrontEndTitle"), u"SAMPLE GAME"},
                   {Saves::kEmptySlotString, u"EMPTY SLOT"},
                   {Saves::kUnnamedLevelString, u"A SAVED GAME"},
                   {crc(kLevelNameString), u"THE SAMPLE LEVEL"},
                   {crc("FrontEndCopy"), u"COPY"},
                   {crc("FrontEndDelete"), u"DELETE"},
                   {crc("FrontEndChoice0"), u"STORY"},
                   {crc("FrontEndChoice1"), u"OPTIONS"},
                   {crc("FrontEndChoice2"), u"EXTRAS"},
                   {crc("FrontEndChoice3"), u"VIGILANTE"}};
    hud.windows = {Backdrop(FrontScreenControl_Mid::kRootWindowName, kUpperScreen, kBackdropColour),
                   Backdrop(FrontScreenControl_Mid::kLowerBackdropWindowName, kLowerScreen, kLowerBackdropColour),
                   Line(HUDStartScreen_Mid::kTitleName, kNoName, {0.1f, 0.35f, 0.8f, 0.25f}, kUpperScreen,
                        crc("FrontEndTitle"), kTitleColour),
                   Box(HUDStartScreen_Mid::kPromptName, kNoName, kPromptRect, kLowerScreen, kPromptColour),
                   PromptWordsWindow(crc),
                   Box(Saves::kUpperPanelName, kNoName, {0.1f, 0.1f, 0.8f, 0.8f}, kUpperScreen, kPanelColour, false),
                   Box(Saves::kLowerPanelName, kNoName, {0.05f, 0.6f, 0.9f, 0.3f}, kLowerScreen, kPanelColour, false),
                   Line(Saves::kButtonNames[0], Saves::kLowerPanelName, {0.05f, 0.2f, 0.4f, 0.6f}, kLowerScreen,
                        crc("FrontEndCopy"), kItemColour),
                   Line(Saves::kButtonNames[1], Saves::kLowerPanelName, {0.55f, 0.2f, 0.4f, 0.6f}, kLowerScreen,
                        crc("FrontEndDelete"), kItemColour),
                   Box(Menu::kMenuName, kNoName, {0.1f, 0.1f, 0.8f, 0.8f}, kLowerScreen, kPanelColour, false)};
    // Slot n starts at 0.1 + 0.28 * n, so slot 2 covers 0.66 to 0.88 of the panel. The slots begin
    // with the text for an empty one, which stays unless a save is found.
    constexpr float kSlotTop = 0.1f, kSlotStep = 0.28f, kSlotHeight = 0.22f;
    for (uint32_t slot = 0; slot < Saves::kSlotCount; ++slot)
        hud.windows.push_back(Line(Saves::kSlotNames[slot], Saves::kUpperPanelName,
                                   {0.05f, kSlotTop + kSlotStep * float(slot), 0.9f, kSlotHeight}, kUpperScreen,
                                   Saves::kEmptySlotString, kItemColour));
    hud.windows.push_back(Line(Saves::kHighlightName, Saves::kSlotNames[0], {0.0f, 0.0f, 1.0f, 1.0f}, kUpperScreen,
                               kNoName, kHighlightColour));
    // Four rows from 0.05 to 0.97; a fifth would start at 1.01, outside the panel.
    constexpr float kChoiceTop = 0.05f, kChoiceStep = 0.24f, kChoiceHeight = 0.2f;
    for (uint32_t choice = 0; choice < Menu::CHOICE_COUNT; ++choice) {
        const std::string string = "FrontEndChoice" + std::to_string(choice);
        hud.windows.push_back(Line(Menu::kChoiceNames[choice], Menu::kMenuName,
                                   {0.05f, kChoiceTop + kChoiceStep * float(choice), 0.9f, kChoiceHeight}, kLowerScreen,
                                   crc(string.c_str()), kItemColour));
    }
    hud.windows.push_back(Line(Menu::kHighlightName, Menu::kChoiceNames[0], {0.0f, 0.0f, 1.0f, 1.0f}, kLowerScreen,
                               kNoName, kHighlightColour));
    AddDifficultyScreen(crc, hud);
    AddExtras(crc, hud);
    AddOptions(crc, hud);
    hud.pictures.push_back(PromptWords(crc));
    return hud;
}

// The level-name table: entry n names level n; only the level a new game
// starts in has a name.
ChunkWriter LevelNamesBlock(NameCrcFn crc)
{
    // The array starts at the record's first field, with no other fields between its header and
    // its entries, so its patched offset is 4: two bytes of offset and two of count.
    ArgsRecordWriter args(crc("SampleLevelNamesArgs"));
    const uint32_t arrayAt = args.Pos();
    // The table is indexed by level, so it must reach from 0 to the start level, that level
    // included. The entries before it hold kNoName.
    constexpr uint32_t kEntries = GameManager::kStartLevel + 1;
    args.U16(0).U16(uint16_t(kEntries));
    args.PatchU16(arrayAt, uint16_t(args.Pos() - arrayAt));
    for (uint32_t level = 0; level < kEntries; ++level)
        args.U32(level == GameManager::kStartLevel ? crc(kLevelNameString) : kNoName);
    const ChunkWriter array = ParamBlockArrayChunk(1, {ParamBlockChunk(crc("SampleLevelNames"), args.Build())});
    return ResourceLibraryChunk(Library(
        kChunkParamBlockLibrary, {ParamBlockRecord(HUDSaveSelect_Mid::kLevelNamesBlock, "SampleLevelNames", array)}));
}

// ---- the pause screens in the level ---------------------------------------------

constexpr Colour kDimColour = {0.0f, 0.0f, 0.0f, 0.7f};
// The screens the phone opens hide it.
constexpr Colour kScreenColour = {0.10f, 0.15f, 0.40f, 1.0f};
constexpr Colour kDialogColour = {0.30f, 0.10f, 0.35f, 0.95f};
// The dialogs' answers: white, the chosen one orange (ARGB).
constexpr uint32_t kAnswerColour = 0xFFFFFFFFu;
// Alpha comes first here: FF for the alpha, then F0, A0 and 30 for red, green and blue.
constexpr uint32_t kChosenAnswerColour = 0xFFF0A030u;
// Over the level's own HUD on the lower screen: the phone's dimming frame,
// the phone, then the dialogs' dimming layer and frame.
// The screens the phone's entries open lie over the phone.
constexpr uint32_t kPhoneFramePriority = 2, kPhonePriority = 3, kScreenPriority = 4, kDimPriority = 5,
                   kDialogPriority = 6;

struct PhoneEntry {
    // The name of the entry's window. With "Label" added it also names the string the window
    // shows, so it must be unique in the pause package.
    const char* window;
    const char16_t* label;
    // The object choosing the entry activates, and what the upper screen
    // says of it.
    const char* target;
    // The name of the string that explains the entry. It goes into the phone's arguments, while
    // the upper screen's window for it starts empty.
    const char* description;
    const char16_t* descriptionText;
};

// The order is the order down the phone's panel. The targets are names of objects that PauseMenu
// creates, and a name spelled differently there would leave an entry with nothing to activate.
// kUpgradesEntry counts positions in this table and has to follow when entries move.
constexpr PhoneEntry kPhoneEntries[] = {
    {"PauseContinueEntry", u"CONTINUE", "PauseContinue", "PauseContinueText", u"BACK TO THE GAME"},
    {"PauseSettingsEntry", u"SETTINGS", "PauseSettings", "PauseSettingsText", u"CAMERA AND SUBTITLES"},
    {"PauseUpgradesEntry", u"UPGRADES", "PauseUpgrades", "PauseUpgradesText", u"SPEND TECH POINTS"},
    {"PauseQuitEntry", u"QUIT", "PauseQuit", "PauseQuitText", u"TO THE MAIN MENU"}};
// The entry whose badge tells that something can be bought.
constexpr size_t kUpgradesEntry = 2;
constexpr const char* kUpgradesBadge = "PauseUpgradesBadge";

// The phone: a panel of entries on the lower screen with a cursor beside
// the current one, and on the upper screen what the current entry does.
void AddPhone(NameCrcFn crc, PackageHud& hud)
{
    // Four trees make up the phone: the dimming frame, the panel over it, the upper screen's
    // window, and no more than a name joins them. Each starts hidden, and PhoneArgs passes the
    // panel's name on.
    const uint32_t root = crc("PausePhoneRoot");
    hud.windows.push_back(Hidden(Box(Computer::kFrameName, kNoName, {0.0f, 0.0f, 1.0f, 1.0f}, kLowerScreen, kDimColour),
                                 kPhoneFramePriority));
    hud.windows.push_back(
        Hidden(Box(root, kNoName, {0.1f, 0.12f, 0.8f, 0.76f}, kLowerScreen, kPanelColour), kPhonePriority));
    hud.strings.push_back({crc("PauseTitle"), u"PAUSE"});
    hud.windows.push_back(
        Line(crc("PauseTitleWindow"), root, {0.05f, 0.05f, 0.9f, 0.2f}, kLowerScreen, crc("PauseTitle")));
    // Entries start at 0.28, 0.455, 0.63 and 0.805, the last ending at 0.955.
    constexpr float kEntryTop = 0.28f, kEntryStep = 0.175f, kEntryHeight = 0.15f;
    for (size_t i = 0; i < std::size(kPhoneEntries); ++i) {
        const PhoneEntry& entry = kPhoneEntries[i];
        const std::string label = std::string(entry.window) + "Label";
        hud.strings.push_back({crc(label.c_str()), entry.label});
        hud.strings.push_back({crc(entry.description), entry.descriptionText});
        hud.windows.push_back(Line(crc(entry.window), root,
                                   {0.15f, kEntryTop + kEntryStep * float(i), 0.8f, kEntryHeight}, kLowerScreen,
                                   crc(label.c_str()), kItemColour));
    }
    hud.windows.push_back(Hidden(Box(crc(kUpgradesBadge), crc(kPhoneEntries[kUpgradesEntry].window),
                                     {0.9f, 0.25f, 0.06f, 0.5f}, kLowerScreen, kBadgeColour),
                                 kForeground));
    // The cursor: a marker left of the current entry.
    hud.windows.push_back(Box(crc("PauseCursor"), crc(kPhoneEntries[0].window), {-0.12f, 0.15f, 0.07f, 0.7f},
                              kLowerScreen, kHighlightColour));
    hud.strings.push_back({crc("PauseUpperTitle"), u"GAME PAUSED"});
    hud.windows.push_back(Hidden(
        Box(Computer::kUpperWindowName, kNoName, {0.1f, 0.3f, 0.8f, 0.4f}, kUpperScreen, kPanelColour), kForeground));
    hud.windows.push_back(Line(crc("PauseUpperTitleWindow"), Computer::kUpperWindowName, {0.05f, 0.1f, 0.9f, 0.35f},
                               kUpperScreen, crc("PauseUpperTitle")));
    // Empty at first, since its words change with the current entry.
    hud.windows.push_back(Line(Computer::kDescriptionName, Computer::kUpperWindowName, {0.05f, 0.55f, 0.9f, 0.35f},
                               kUpperScreen, kNoName));
}

// The dialogs' frame with its caption and content, the dimming layer
// behind it, and the yes/no dialog that quitting asks.
void AddDialogs(NameCrcFn crc, PackageHud& hud)
{
    using Manager = HUDWindowManager;
    using YesNo = YesNoWindowComponent;
    // The layers have to lie over anything a dialog can be asked from. Their priority of 5 is
    // above the phone and the screens it opens, and the frame's 6 puts the dialog over its own
    // dimming.
    hud.windows.push_back(
        Hidden(Box(Manager::kDimLayerName, kNoName, {0.0f, 0.0f, 1.0f, 1.0f}, kLowerScreen, kDimColour), kDimPriority));
    // Both covers have the same size, colour and priority as the dimming layer; the names are what
    // sets them apart.
    for (uint32_t cover : {Manager::kDimCoverName, Manager::kNextCoverName})
        hud.windows.push_back(
            Hidden(Box(cover, kNoName, {0.0f, 0.0f, 1.0f, 1.0f}, kLowerScreen, kDimColour), kDimPriority));
    hud.windows.push_back(Hidden(
        Box(Manager::kFrameName, kNoName, {0.04f, 0.2f, 0.92f, 0.6f}, kLowerScreen, kDialogColour), kDialogPriority));
    hud.windows.push_back(
        Hidden(Line(Manager::kCaptionName, Manager::kFrameName, {0.04f, 0.05f, 0.92f, 0.25f}, kLowerScreen, kNoName),
               kForeground));
    hud.windows.push_back(
        Hidden(Box(Manager::kContentName, Manager::kFrameName, {0.0f, 0.3f, 1.0f, 0.7f}, kLowerScreen, kNoBackground),
               kForeground));
    // The yes/no window and the plain text below have no parent here and are not inside the
    // frame's content window. They fill 0 to 1 of wherever they are placed, and their own rows are
    // sized to fit the content's shape.
    hud.windows.push_back(Hidden(
        Box(YesNo::kMainWindowName, kNoName, {0.0f, 0.0f, 1.0f, 1.0f}, kLowerScreen, kNoBackground), kForeground));
    hud.windows.push_back(
        Line(YesNo::kQuestionWindowName, YesNo::kMainWindowName, {0.04f, 0.0f, 0.92f, 0.4f}, kLowerScreen, kNoName));
    // The text of a dialog that only tells something.
    hud.windows.push_back(
        Hidden(Line(TextWindowComponent::kTextWindowName, kNoName, {0.04f, 0.0f, 0.92f, 0.6f}, kLowerScreen, kNoName),
               kForeground));
    hud.strings.push_back({crc("PauseYes"), u"YES"});
    hud.strings.push_back({crc("PauseNo"), u"NO"});
    // The answers stand side by side, 0.10 to 0.45 and 0.55 to 0.90, leaving the same margin at
    // both ends.
    hud.windows.push_back(Line(YesNo::kYesWindowName, YesNo::kMainWindowName, {0.1f, 0.5f, 0.35f, 0.4f}, kLowerScreen,
                               crc("PauseYes"), kItemColour));
    hud.windows.push_back(Line(YesNo::kNoWindowName, YesNo::kMainWindowName, {0.55f, 0.5f, 0.35f, 0.4f}, kLowerScreen,
                               crc("PauseNo"), kItemColour));
    // Shown with the dialog: how to answer.
    hud.strings.push_back({crc("PauseAnswerHint"), u"LEFT, RIGHT, THEN A"});
    hud.windows.push_back(Hidden(
        Line(YesNo::kExtraWindowName, kNoName, {0.04f, 0.85f, 0.92f, 0.1f}, kLowerScreen, crc("PauseAnswerHint")),
        kDialogPriority));
    // The quit question: its caption and text.
    hud.strings.push_back({ReturnToFrontScreen::kTitle, u"BACK TO THE MENU"});
    hud.strings.push_back({ReturnToFrontScreen::kText, u"QUIT"});
    // A note for the upper screen, outside the dialog. Its window is hidden, and PauseMenu gives
    // its name to the quit object.
    hud.strings.push_back({crc("PauseQuitNote"), u"LAST CHECKPOINT KEPT"});
    hud.windows.push_back(Hidden(
        Line(crc("PauseQuitNoteWindow"), kNoName, {0.05f, 0.8f, 0.9f, 0.12f}, kUpperScreen, crc("PauseQuitNote")),
        kForeground));
    // Assigns the list and does not append to it: a package that wants more styles of its own must
    // add them after calling AddDialogs. The vigilante mode and the hub's map call it too, so each
    // of them gets these styles, tied to its own font.
    hud.styles = {{BaseWindowComponent::kStyleNormal, kAnswerColour},
                  {BaseWindowComponent::kStyleHighlighted, kChosenAnswerColour}};
}

// ---- the settings the phone opens ---------------------------------------------------

// A row's switch (lit when on, dark when off) is tinted by the row's
// colour: blue, or red while the row is the current one.
constexpr Colour kRowColour = {0.45f, 0.55f, 1.0f, 1.0f};

// Four rows on the lower screen, each a switch with its label; the upper
// screen says how to use them.
void AddSettingsScreen(NameCrcFn crc, PackageHud& hud)
{
    using Settings = HUDSettings3DS;
    // Both roots use the screens' priority, which is above the phone's, and the lower one is
    // opaque, so the phone may stay shown beneath.
    hud.windows.push_back(
        Hidden(Box(Settings::kLowerRootName, kNoName, {0.06f, 0.08f, 0.88f, 0.84f}, kLowerScreen, kScreenColour),
               kScreenPriority));
    hud.strings.push_back({crc("SettingsTitle"), u"SETTINGS"});
    hud.windows.push_back(Line(crc("SettingsTitleWindow"), Settings::kLowerRootName, {0.05f, 0.03f, 0.9f, 0.16f},
                               kLowerScreen, crc("SettingsTitle")));
    const char16_t* const labels[HUDSETTINGS3DS_COUNT] = {u"INVERT X AXIS", u"INVERT Y AXIS", u"SUBTITLES",
                                                          u"MESSAGE BOX"};
    // Four rows start at 0.22, 0.41, 0.60 and 0.79 and end at 0.95.
    constexpr float kRowTop = 0.22f, kRowStep = 0.19f, kRowHeight = 0.16f;
    for (uint32_t row = 0; row < HUDSETTINGS3DS_COUNT; ++row) {
        const std::string label = "SettingsRow" + std::to_string(row);
        // The row's window is the small switch at the left, and its label is a separate window
        // next to it. Two things change independently: the texture tells on from off, and the tint
        // tells the current row. The grey textures let the tint show.
        hud.windows.push_back(PictureBox(Settings::kRowNames[row], Settings::kLowerRootName,
                                         {0.04f, kRowTop + kRowStep * float(row), 0.12f, kRowHeight}, kLowerScreen,
                                         Settings::kRowOffTexture, kRowColour));
        hud.strings.push_back({crc(label.c_str()), labels[row]});
        hud.windows.push_back(Line(crc((label + "Window").c_str()), Settings::kLowerRootName,
                                   {0.2f, kRowTop + kRowStep * float(row), 0.78f, kRowHeight}, kLowerScreen,
                                   crc(label.c_str())));
    }
    hud.pictures.push_back(Solid(Settings::kRowOnTexture, kSwitchOnTexel));
    hud.pictures.push_back(Solid(Settings::kRowOffTexture, kSwitchOffTexel));
    WindowDesc upper = Hidden(
        Box(Settings::kUpperRootName, kNoName, {0.1f, 0.2f, 0.8f, 0.6f}, kUpperScreen, kPanelColour), kScreenPriority);
    hud.windows.push_back(upper);
    const std::vector<std::pair<const char*, std::u16string>> hints = {{"SettingsHint0", u"LIT SWITCHES ARE ON"},
                                                                       {"SettingsHint1", u"A: SWITCH   B: BACK"}};
    for (size_t i = 0; i < hints.size(); ++i) {
        hud.strings.push_back({crc(hints[i].first), hints[i].second});
        hud.windows.push_back(Line(crc((std::string(hints[i].first) + "Window").c_str()), Settings::kUpperRootName,
                                   {0.05f, 0.15f + 0.4f * float(i), 0.9f, 0.3f}, kUpperScreen, crc(hints[i].first)));
    }
}

// ---- the upgrade menu and its two shops ------------------------------------------------

// The shops' pictures: pips, cell frames, tabs, upgrade icons (ARGB as
// 0xRRGGBBAA texels).
constexpr uint32_t kPipEmptyTexel = 0x404860FFu, kPipFilledTexel = 0x40E060FFu;
constexpr uint32_t kFrameTexel = 0xFFFFFFFFu, kBlockedFrameTexel = 0x503030FFu, kDetailFrameTexel = 0x2A3468FFu;
constexpr uint32_t kTabSelectedTexel = 0xE08830FFu, kTabUnselectedTexel = 0x404870FFu;

struct ShopLevel {
    // Names the level's title string; with "Text" added it names the description's. It must be
    // unique across both shops, since their strings share one table.
    const char* name;
    const char16_t* nameText;
    const char16_t* description;
    // Web tech: its price; experience: unused.
    uint32_t cost;
    // The number of the upgrade within its shop's kind. The two shops each count from 0, so the
    // number alone does not tell which upgrade is meant.
    uint32_t upgradeId;
};

struct ShopUpgrade {
    // The icon's texture name, made from one colour. It is used for the upgrade, for the picture
    // of each of its levels and, for the first in a list, as that type's header.
    const char* icon;
    uint32_t iconTexel;
    std::vector<ShopLevel> levels;
};

struct Shop {
    // The object's CRC. ShopArgs also compares it with the web-tech shop's to choose which of the
    // two argument layouts to write.
    uint32_t objectName;
    const char* objectLabel;
    const char* logicClass;
    const char* title;
    const char16_t* titleText;
    // The shop's two types, one per tab. typeNames, typeTexts and lists are read with the same
    // index.
    const char* typeNames[HUD_Mid_UpgradeBase::kTypeCount];
    const char16_t* typeTexts[HUD_Mid_UpgradeBase::kTypeCount];
    // The upgrades of each type in the order of the grid. A list must have at least one upgrade,
    // because ShopArgs takes the type's header icon from the first.
    std::vector<ShopUpgrade> lists[HUD_Mid_UpgradeBase::kTypeCount];
};

// Web-tech upgrades not blocked for a new game have even numbers.
const std::vector<Shop>& Shops()
{
    using Menu = HUD_Mid_Upgrade;
    // Built on the first call and kept, so the references handed out stay valid. The shops stand
    // in the order of the menu's choices, as AddUpgradeMenu indexes them by choice. An upgrade may
    // have up to as many levels as a cell has pips; the longest here has three.
    static const std::vector<Shop> shops = {
        {Menu::kShopNames[Menu::CHOICE_ORGANIC],
         "UpgradeExperience",
         "HUD_Mid_UpgradeOrganic",
         "ShopExperienceTitle",
         u"EXPERIENCE",
         {"ShopCombat", "ShopWebRush"},
         {u"COMBAT", u"WEB RUSH"},
         {{{"ShopIconStrike",
            0xD04040FFu,
            {{"ShopStrike1", u"STRIKE I", u"HARDER BLOWS", 0, 0},
             {"ShopStrike2", u"STRIKE II", u"HARDER STILL", 0, 1}}}},
          {{"ShopIconRush", 0x40A0E0FFu, {{"ShopRush1", u"RUSH I", u"LONGER WEB RUSH", 0, 0}}}}}},
        {Menu::kShopNames[Menu::CHOICE_WEBTECH],
         "UpgradeWebTech",
         "HUD_Mid_UpgradeWebTech",
         "ShopWebTechTitle",
         u"WEB TECH",
         {"ShopGadgets", "ShopSuit"},
         {u"GADGETS", u"SUIT"},
         {{{"ShopIconLine",
            0x60E0A0FFu,
            {{"ShopLine1", u"WEB LINE I", u"QUICKER LINES", 20, 0},
             {"ShopLine2", u"WEB LINE II", u"QUICKER STILL", 30, 2},
             {"ShopLine3", u"WEB LINE III", u"THE QUICKEST", 40, 4}}},
           {"ShopIconSense", 0xE0E060FFu, {{"ShopSense1", u"SENSE I", u"SEE FOES FAR", 25, 6}}}},
          {{"ShopIconArmour", 0xA060E0FFu, {{"ShopArmour1", u"ARMOUR I", u"FEWER HURTS", 35, 8}}}}}}};
    return shops;
}

void AddUpgradeMenu(NameCrcFn crc, PackageHud& hud)
{
    using Menu = HUD_Mid_Upgrade;
    // The root ends at 0.08 + 0.70 = 0.78 of the screen, where the hint's own window begins. The
    // hint is not a child, so it has to be shown and hidden along with the menu.
    hud.windows.push_back(Hidden(
        Box(Menu::kRootName, kNoName, {0.06f, 0.08f, 0.88f, 0.7f}, kLowerScreen, kScreenColour), kScreenPriority));
    hud.strings.push_back({crc("UpgradeMenuTitle"), u"UPGRADES"});
    hud.windows.push_back(Line(crc("UpgradeMenuTitleWindow"), Menu::kRootName, {0.05f, 0.05f, 0.9f, 0.22f},
                               kLowerScreen, crc("UpgradeMenuTitle")));
    for (uint32_t choice = 0; choice < Menu::CHOICE_COUNT; ++choice) {
        // The rows take their words from the shops' titles. Those strings are added by
        // AddShopWindows, so the two functions have to fill the same PackageHud.
        const Shop& shop = Shops()[choice];
        hud.windows.push_back(Line(Menu::kChoiceNames[choice], Menu::kRootName,
                                   {0.15f, 0.35f + 0.3f * float(choice), 0.8f, 0.24f}, kLowerScreen, crc(shop.title),
                                   kItemColour));
        hud.windows.push_back(Hidden(Box(Menu::kBadgeNames[choice], Menu::kChoiceNames[choice],
                                         {0.9f, 0.25f, 0.06f, 0.5f}, kLowerScreen, kBadgeColour),
                                     kForeground));
    }
    hud.windows.push_back(
        Box(Menu::kHighlightName, Menu::kChoiceNames[0], {-0.12f, 0.15f, 0.07f, 0.7f}, kLowerScreen, kHighlightColour));
    hud.strings.push_back({crc("UpgradeMenuHint"), u"A: OPEN   B: BACK"});
    hud.windows.push_back(Hidden(Line(Menu::kLowerName, kNoName, {0.06f, 0.78f, 0.88f, 0.14f}, kLowerScreen,
                                      crc("UpgradeMenuHint"), kScreenColour),
                                 kScreenPriority));
}

// Both shops show their upgrades in the same windows: the grid with its
// tabs on the lower screen, the selected upgrade's details and the funds
// on the upper one.
void AddShopWindows(NameCrcFn crc, PackageHud& hud)
{
    using Base = HUD_Mid_UpgradeBase;
    // One set of windows serves both shops, so nothing that depends on the shop is fixed here:
    // titles, icons, names and prices start empty, and the strings and pictures of both shops are
    // added at the end for either to choose from.
    hud.windows.push_back(Hidden(
        Box(Base::kLowerName, kNoName, {0.02f, 0.02f, 0.96f, 0.96f}, kLowerScreen, kScreenColour), kScreenPriority));
    const char16_t* const tabs[Base::kTypeCount] = {u"(L)", u"(R)"};
    for (uint32_t t = 0; t < Base::kTypeCount; ++t) {
        hud.windows.push_back(PictureBox(Base::kTabNames[t], Base::kLowerName,
                                         {0.02f + 0.49f * float(t), 0.02f, 0.47f, 0.14f}, kLowerScreen,
                                         crc("ShopTabUnselected")));
        const std::string label = "ShopTab" + std::to_string(t);
        hud.strings.push_back({crc(label.c_str()), tabs[t]});
        hud.windows.push_back(Line(crc((label + "Window").c_str()), Base::kTabNames[t], {0.1f, 0.1f, 0.8f, 0.8f},
                                   kLowerScreen, crc(label.c_str())));
    }
    for (uint32_t k = 0; k < Base::kCellCount; ++k) {
        // The cells are numbered down a column first: cell kRows is the top of the second column,
        // not the second row's start. Columns start at 0.03, 0.35 and 0.67, and rows are 0.265
        // apart.
        const uint32_t column = k / Base::kRows, row = k % Base::kRows;
        const uint32_t* names = Base::kCellWindowNames[k];
        const uint32_t frame = names[Base::CELL_FRAME];
        // The frame's texture is white, so the tint is the colour seen. A cell can change its look
        // by its tint or by another frame texture.
        hud.windows.push_back(PictureBox(frame, Base::kLowerName,
                                         {0.03f + 0.32f * float(column), 0.2f + 0.265f * float(row), 0.3f, 0.245f},
                                         kLowerScreen, crc("ShopFrame"), kItemColour));
        hud.windows.push_back(
            PictureBox(names[Base::CELL_ICON], frame, {0.06f, 0.1f, 0.3f, 0.5f}, kLowerScreen, kNoName));
        hud.windows.push_back(
            Box(names[Base::CELL_COST_TAG], frame, {0.4f, 0.05f, 0.56f, 0.5f}, kLowerScreen, kNoBackground, false));
        // The price lies over its tag with the same rectangle, and both start hidden: an upgrade
        // bought with experience, or one already complete, has no price to show.
        WindowDesc cost = Line(names[Base::CELL_COST_TEXT], frame, {0.4f, 0.05f, 0.56f, 0.5f}, kLowerScreen, kNoName);
        cost.visible = false;
        hud.windows.push_back(cost);
        // Counts up from CELL_PIP_1, so the pips' entries must follow one another in the enum.
        // They are placed at 0.08, 0.38 and 0.68 of the cell; with a width of 0.22 the third ends
        // at 0.90.
        for (uint32_t pip = 0; pip < Base::kMaxLevels; ++pip)
            hud.windows.push_back(PictureBox(names[Base::CELL_PIP_1 + pip], frame,
                                             {0.08f + 0.3f * float(pip), 0.68f, 0.22f, 0.22f}, kLowerScreen,
                                             crc("ShopPipEmpty")));
    }
    hud.windows.push_back(Hidden(Box(Base::kRootName, kNoName, {0.04f, 0.05f, 0.92f, 0.9f}, kUpperScreen, kPanelColour),
                                 kScreenPriority));
    hud.windows.push_back(
        PictureBox(Base::kTypeHeaderName, Base::kRootName, {0.03f, 0.03f, 0.1f, 0.16f}, kUpperScreen, kNoName));
    hud.windows.push_back(
        Line(Base::kTypeTitleName, Base::kRootName, {0.16f, 0.03f, 0.8f, 0.16f}, kUpperScreen, kNoName));
    hud.windows.push_back(PictureBox(Base::kDetailFrameName, Base::kRootName, {0.03f, 0.23f, 0.94f, 0.52f},
                                     kUpperScreen, crc("ShopDetailFrame")));
    hud.windows.push_back(
        PictureBox(Base::kPictureName, Base::kDetailFrameName, {0.03f, 0.1f, 0.2f, 0.6f}, kUpperScreen, kNoName));
    hud.windows.push_back(
        Line(Base::kNameTextName, Base::kDetailFrameName, {0.27f, 0.08f, 0.7f, 0.3f}, kUpperScreen, kNoName));
    hud.windows.push_back(
        Line(Base::kDescriptionName, Base::kDetailFrameName, {0.27f, 0.5f, 0.7f, 0.3f}, kUpperScreen, kNoName));
    hud.windows.push_back(PictureBox(Base::kSecondDetailFrameName, Base::kRootName, {0.03f, 0.79f, 0.94f, 0.17f},
                                     kUpperScreen, crc("ShopDetailFrame")));
    hud.windows.push_back(
        Line(Base::kFundsName, Base::kSecondDetailFrameName, {0.04f, 0.1f, 0.92f, 0.8f}, kUpperScreen, kNoName));
    hud.strings.push_back({Base::kLoadingString, u"LOADING"});
    // Each is a string of one special character that marks where a value goes. The title's format
    // has two, so it can read "WEB TECH: GADGETS", and the price's is the number alone.
    const std::u16string name(1, HUDTxtChars::kPlaceStringHandle), number(1, HUDTxtChars::kPlaceInt);
    hud.strings.push_back({Base::kTypeTitleFormat, name + u": " + name});
    hud.strings.push_back({Base::kFundsFormat, u"POINTS: " + number});
    hud.strings.push_back({Base::kCostFormat, number});
    hud.strings.push_back({Base::kRefusalTitle, u"NOT YET"});
    hud.strings.push_back({HUD_Mid_UpgradeWebTech::kRefusalMessage, u"TOO FEW TECH POINTS"});
    hud.strings.push_back({HUD_Mid_UpgradeOrganic::kRefusalMessage, u"TOO LITTLE EXPERIENCE"});
    const std::vector<std::pair<const char*, uint32_t>> pictures = {{"ShopPipEmpty", kPipEmptyTexel},
                                                                    {"ShopPipFilled", kPipFilledTexel},
                                                                    {"ShopFrame", kFrameTexel},
                                                                    {"ShopBlockedFrame", kBlockedFrameTexel},
                                                                    {"ShopDetailFrame", kDetailFrameTexel},
                                                                    {"ShopTabSelected", kTabSelectedTexel},
                                                                    {"ShopTabUnselected", kTabUnselectedTexel}};
    for (const auto& [name, texel] : pictures)
        hud.pictures.push_back(Solid(crc(name), texel));
    // Walks the same table as ShopArgs, which refers to these strings and icons by name. The
    // pictures are added without looking for an earlier one of that name, so two upgrades must not
    // share an icon's name.
    for (const Shop& shop : Shops()) {
        hud.strings.push_back({crc(shop.title), shop.titleText});
        for (uint32_t t = 0; t < Base::kTypeCount; ++t) {
            hud.strings.push_back({crc(shop.typeNames[t]), shop.typeTexts[t]});
            for (const ShopUpgrade& upgrade : shop.lists[t]) {
                hud.pictures.push_back(Solid(crc(upgrade.icon), upgrade.iconTexel));
                for (const ShopLevel& level : upgrade.levels) {
                    hud.strings.push_back({crc(level.name), level.nameText});
                    hud.strings.push_back({crc((std::string(level.name) + "Text").c_str()), level.description});
                }
            }
        }
    }
}

// Has to give the same result on each call. PauseMenu takes the data records from one call and the
// libraries from later ones, and the pictures' order must agree between them.
PackageHud PauseHud(NameCrcFn crc)
{
    PackageHud hud;
    hud.prefix = "Pause";
    AddPhone(crc, hud);
    AddSettingsScreen(crc, hud);
    AddUpgradeMenu(crc, hud);
    AddShopWindows(crc, hud);
    AddDialogs(crc, hud);
    return hud;
}

// A block array of argument records: its offset patched to the records,
// which follow the record's own fields.
struct PendingArray {
    // Where the array's offset field lies in the record. It is set by BeginArray and read by
    // EndArray, so the same object has to be passed to both.
    uint32_t at;
    std::vector<Bytes> elements;
};

void BeginArray(ArgsRecordWriter& args, PendingArray& array)
{
    // The zero holds the place of the offset; the count can be written at once, so the elements
    // must be complete before this call. The record's other fields are written between this and
    // EndArray.
    array.at = args.Pos();
    args.U16(0).U16(uint16_t(array.elements.size()));
}

// The array's elements share one stride: the shorter records are padded
// with zeros to the longest, their size words saying so.
void EndArray(ArgsRecordWriter& args, const PendingArray& array)
{
    // Stays 0 for an empty array. EndArray then patches the offset to the end of the record and
    // writes nothing more, which is harmless because the count is 0.
    size_t longest = 0;
    for (const Bytes& element : array.elements)
        longest = std::max(longest, element.size());
    // Patched before the elements are written, while the position is still that of the first one.
    // When a record has several arrays, the second one's offset therefore spans the elements of
    // the first.
    args.PatchU16(array.at, uint16_t(args.Pos() - array.at));
    for (Bytes element : array.elements) {
        // Padding goes at the end, so an array nested in the element keeps working: its offset
        // counts from its own field, and neither moves.
        element.resize(longest, 0);
        const auto size = static_cast<uint32_t>(longest);
        // Writes the stride over the element's first word, lowest byte first. Elements of 20 and
        // 24 bytes both become 24 long, and the first word of each then holds the bytes 24, 0, 0,
        // 0. An element must have at least these four bytes.
        for (uint32_t i = 0; i < sizeof(size); ++i)
            element[i] = uint8_t(size >> (8 * i));
        args.Raw(element);
    }
}

// One shop's list element: its icon, then its levels (name, description,
// picture, then the price and the upgrade's number, or the number alone).
Bytes UpgradeElement(NameCrcFn crc, const ShopUpgrade& upgrade, bool priced)
{
    // An array inside an array element: the levels follow the icon and the array's header in this
    // same record, so the result can be copied into the shop's record as one block.
    ArgsRecordWriter element(crc("UpgradeElementArgs"));
    element.U32(crc(upgrade.icon));
    PendingArray levels;
    for (const ShopLevel& level : upgrade.levels) {
        ArgsRecordWriter record(crc("UpgradeLevelArgs"));
        record.U32(crc(level.name)).U32(crc((std::string(level.name) + "Text").c_str())).U32(crc(upgrade.icon));
        // Makes a priced level one word longer and moves the number behind the price. All levels
        // of a shop are written with the same flag, so the records within a shop have one form.
        if (priced)
            record.U32(level.cost);
        record.U32(level.upgradeId);
        levels.elements.push_back(record.Build());
    }
    BeginArray(element, levels);
    EndArray(element, levels);
    return element.Build();
}

// The shops' arguments: the pictures both read, then the web-tech shop's
// names, title, headers and lists, or the experience shop's lists, names,
// title and headers.
Bytes ShopArgs(NameCrcFn crc, const Shop& shop)
{
    using Base = HUD_Mid_UpgradeBase;
    // The two shops keep the same fields in a different order, and this flag decides both that and
    // whether the levels have a price.
    const bool priced = shop.objectName == HUD_Mid_Upgrade::kShopNames[HUD_Mid_Upgrade::CHOICE_WEBTECH];
    ArgsRecordWriter args(crc("UpgradeShopArgs"));
    // The order is part of the record's layout and must not be sorted or regrouped.
    for (const char* picture : {"ShopPipEmpty", "ShopPipFilled", "ShopBlockedFrame", "ShopFrame", "ShopDetailFrame",
                                "ShopTabSelected", "ShopTabUnselected"})
        args.U32(crc(picture));
    // The elements are built before any list is begun, because BeginArray writes how many there
    // are.
    PendingArray lists[Base::kTypeCount];
    for (uint32_t t = 0; t < Base::kTypeCount; ++t)
        for (const ShopUpgrade& upgrade : shop.lists[t])
            lists[t].elements.push_back(UpgradeElement(crc, upgrade, priced));
    const auto names = [&] {
        for (const char* name : shop.typeNames)
            args.U32(crc(name));
    };
    const auto titleAndHeaders = [&] {
        args.U32(crc(shop.title));
        // A type's header shows the icon of its first upgrade.
        for (uint32_t t = 0; t < Base::kTypeCount; ++t)
            args.U32(crc(shop.lists[t].front().icon));
    };
    if (priced) {
        names();
        titleAndHeaders();
    }
    // Only the lists' four-byte headers are written here, one after the other. In the experience
    // shop the names and title come next, and the elements must wait until they are out, or they
    // would land among the fixed fields.
    for (PendingArray& list : lists)
        BeginArray(args, list);
    if (!priced) {
        names();
        titleAndHeaders();
    }
    for (const PendingArray& list : lists)
        EndArray(args, list);
    return args.Build();
}

// The phone's arguments: its panel, its entries (each its window, the
// object it activates, no badge, its description, no other description),
// no button objects and no further windows, its cursor, one entry a
// vertical step, no action lists.
Bytes PhoneArgs(NameCrcFn crc)
{
    // Names for the words that are zero for different reasons: a list without entries, and a field
    // for which no value is given.
    constexpr uint32_t kEmptyList = 0, kUnused = 0, kRowStep = 1;
    ArgsRecordWriter args(crc("SmartphoneArgs"));
    args.U32(crc("PausePhoneRoot"));
    const uint32_t entriesAt = args.Pos();
    args.U16(0).U16(uint16_t(std::size(kPhoneEntries)));
    args.U32(kNoName).U32(kEmptyList).U32(crc("PauseCursor")).U32(kRowStep).U32(kUnused);
    args.U32(kEmptyList).U32(kEmptyList);
    // The offset and count take 4 bytes and the seven words after them 28, so the entries start 32
    // bytes from the offset. The patch has to come after the last fixed word and before the first
    // entry.
    args.PatchU16(entriesAt, uint16_t(args.Pos() - entriesAt));
    // The entries have the same fields and so the same size, which lets them be written one by one
    // without the padding of EndArray. The loop variable must stay a reference: the test for the
    // badge compares its address with that of the UPGRADES entry, the one entry that gets a badge.
    for (const PhoneEntry& entry : kPhoneEntries)
        args.Raw(ArgsRecordWriter(crc("SmartphoneEntryArgs"))
                     .U32(crc(entry.window))
                     .U32(crc(entry.target))
                     .U32(&entry == &kPhoneEntries[kUpgradesEntry] ? crc(kUpgradesBadge) : kNoName)
                     .U32(crc(entry.description))
                     .U32(kNoName)
                     .Build());
    return args.Build();
}

// The extras' screens with their arguments: galleries and viewers whose
// items are all locked in a new game, and the credits' blocks.
Bytes ConceptArtArgs(NameCrcFn crc)
{
    // The items' header comes first and the two words for locked items follow, so the patched
    // offset is 12. An item holds its picture, its number and its title; the picture is the locked
    // one in each.
    ArgsRecordWriter args(crc("ConceptArtArgs"));
    PendingArray items;
    for (uint32_t item = 0; item < kArtItems; ++item)
        items.elements.push_back(ArgsRecordWriter(crc("ConceptArtItemArgs"))
                                     .U32(crc(kLockedPicture))
                                     .U32(item)
                                     .U32(crc(ArtTitle(item).c_str()))
                                     .Build());
    BeginArray(args, items);
    args.U32(crc(kLockedTitle)).U32(crc(kLockedPicture));
    EndArray(args, items);
    return args.Build();
}

Bytes AudioEvidenceArgs(NameCrcFn crc)
{
    constexpr uint32_t kEmptyList = 0;
    ArgsRecordWriter args(crc("AudioEvidenceArgs"));
    PendingArray items;
    // There are no items, so this writes a count of 0, and the call to EndArray after the five
    // words sets the offset to 24, the end of the record.
    BeginArray(args, items);
    args.U32(crc(kLockedTitle)).U32(crc(kLockedPicture)).U32(crc(kLockedPicture)).U32(kEmptyList).U32(kEmptyList);
    EndArray(args, items);
    return args.Build();
}

Bytes FigurinesArgs(NameCrcFn crc)
{
    ArgsRecordWriter args(crc("FigurinesArgs"));
    PendingArray entries;
    // The same form with three words behind the header: a count of 0 and an offset of 16.
    BeginArray(args, entries);
    args.U32(crc(kLockedTitle)).U32(kNoName).U32(crc(kLockedPicture));
    EndArray(args, entries);
    return args.Build();
}

Bytes SuitsArgs(NameCrcFn crc)
{
    ArgsRecordWriter args(crc("SuitsArgs"));
    // Here the words come before the array, unlike in the figurines' record, although the values
    // are the same three. With nothing between the header and the end, the offset is 4.
    args.U32(crc(kLockedTitle)).U32(kNoName).U32(crc(kLockedPicture));
    PendingArray entries;
    BeginArray(args, entries);
    EndArray(args, entries);
    return args.Build();
}

// The credits' blocks (each a word the screen does not read, its heading
// and its names), then no actions at the end and none at the start.
Bytes CreditsArgs(NameCrcFn crc)
{
    // The first word of a block is written as zero so that the heading and the names keep their
    // places behind it. The three empty lists stand between the blocks' header and the blocks, for
    // an offset of 16.
    constexpr uint32_t kEmptyList = 0, kUnused = 0;
    ArgsRecordWriter args(crc("CreditsArgs"));
    PendingArray blocks;
    for (const CreditBlock& block : kCreditBlocks)
        blocks.elements.push_back(
            ArgsRecordWriter(crc("CreditsBlockArgs")).U32(kUnused).U32(crc(block.title)).U32(crc(block.names)).Build());
    BeginArray(args, blocks);
    args.U32(kEmptyList).U32(kEmptyList).U32(kEmptyList);
    EndArray(args, blocks);
    return args.Build();
}

// The extras menu and its five screens, in the order of the menu's choices.
std::vector<GameObjRecord> ExtrasObjects(NameCrcFn crc, std::vector<const char*>& classes)
{
    using ArgsFn = Bytes (*)(NameCrcFn);
    // Indexed like kExtrasChoices, so the function in each place must write the record of the
    // class named there.
    const ArgsFn args[HUDExtras_Mid::kChoiceCount] = {ConceptArtArgs, AudioEvidenceArgs, FigurinesArgs, SuitsArgs,
                                                      CreditsArgs};
    // As in OptionsObjects, the classes go to the caller's list while the objects are returned.
    // The menu comes first, without arguments, and its screens take the names under which the menu
    // looks for its targets.
    classes.push_back("HUDExtras_Mid");
    std::vector<GameObjRecord> objects = {
        LogicObject(crc, FrontScreenKit::kExtrasName, "FrontEndExtras", "HUDExtras_Mid")};
    for (uint32_t i = 0; i < HUDExtras_Mid::kChoiceCount; ++i) {
        const ExtrasChoice& choice = kExtrasChoices[i];
        classes.push_back(choice.logicClass);
        GameObjRecord object = LogicObject(crc, HUDExtras_Mid::kTargetNames[i], choice.objectLabel, choice.logicClass);
        object.logic->paramBlock = ParamBlockChunk(object.nameCrc, args[i](crc));
        objects.push_back(object);
    }
    return objects;
}

// ---- the hub's city map --------------------------------------------------------

constexpr Colour kMapFrameColour = {0.02f, 0.03f, 0.06f, 1.0f};
constexpr Colour kHubHintColour = {0.08f, 0.10f, 0.18f, 1.0f};
// Over the hub's hint on the lower screen: the map's frame, then the texts
// over the map.
constexpr uint32_t kMapPriority = 3, kMapTextPriority = 4;
// The city: blocks between streets, a river along its left and a park.
constexpr uint16_t kCitySide = 64;
// A block and the street at its left and top take 16 texels, so 14 are left for the building, and
// the picture holds four blocks a side.
constexpr uint32_t kCityBlock = 16, kCityStreet = 2;
constexpr uint32_t kStreetTexel = 0x303038FFu, kBuildingTexel = 0x8C8478FFu, kBuildingDarkTexel = 0x6C6860FFu;
constexpr uint32_t kRiverTexel = 0x2050A0FFu, kParkTexel = 0x3C8C3CFFu;
// The right edge is excluded: the river covers x from 4 to 10. The park's right and bottom are
// excluded in the same way.
constexpr uint32_t kRiverLeft = 4, kRiverRight = 11;
constexpr uint32_t kParkLeft = 32, kParkRight = 46, kParkTop = 40, kParkBottom = 62;
// A place's icon: a round mark in a dark ring, yellow at rest and orange
// when highlighted; the selection's ring; the hero's and the go-to markers.
constexpr uint16_t kMarkSide = 16;
constexpr uint32_t kIconTexel = 0xF0D020FFu, kIconHighlightTexel = 0xF07818FFu, kRingTexel = 0x181818FFu;
constexpr uint32_t kSelectionTexel = 0xF0F0F0FFu, kHeroTexel = 0xE01C10FFu, kGoToTexel = 0x40E0F0FFu;
constexpr uint32_t kClearTexel = 0x00000000u;
// Distances from the mark's centre at 7.5. The middle of the edge lies 7.52 away and is already
// clear, so a mark is 14 texels across; the ring takes what lies beyond 5.5.
constexpr float kMarkRadius = 7.5f, kMarkRing = 5.5f;
// The hero's marker and the go-to marker, in map units; the marker-size
// window's width scales the detection radius.
constexpr std::array<float, 4> kHeroMarkerRect = {0.48f, 0.48f, 0.03f, 0.04f};
constexpr std::array<float, 4> kGoToRect = {0.48f, 0.48f, 0.02f, 0.026f};
constexpr std::array<float, 4> kMarkerSizeRect = {0.0f, 0.0f, 1.0f, 1.0f};
// How fast the hero's marker walks (map units a second), the map centres
// on him (screen units a second) and the circle pad scrolls it.
constexpr float kHeroMarkerSpeed = 0.3f, kCentringSpeed = 1.0f, kStickScrollSpeed = 0.02f;

Picture CityPicture(NameCrcFn crc)
{
    // The texel is first street or building, then the river or the park replaces it, so both run
    // across the streets. The picture is made for a map that can be enlarged, with texels and not
    // details as its smallest parts.
    Bytes texels(kCitySide * kCitySide * kBytesPerTexel, 0);
    for (uint32_t y = 0; y < kCitySide; ++y)
        for (uint32_t x = 0; x < kCitySide; ++x) {
            const bool street = x % kCityBlock < kCityStreet || y % kCityBlock < kCityStreet;
            // A chessboard of blocks, so that neighbours differ. At x = 18 and y = 5 the block is
            // 1 across and 0 down, an odd sum, and the building is dark.
            const bool dark = (x / kCityBlock + y / kCityBlock) % 2 == 1;
            uint32_t texel = street ? kStreetTexel : dark ? kBuildingDarkTexel : kBuildingTexel;
            if (x >= kRiverLeft && x < kRiverRight)
                texel = kRiverTexel;
            else if (x >= kParkLeft && x < kParkRight && y >= kParkTop && y < kParkBottom)
                texel = kParkTexel;
            PutTexel(texels, kCitySide, x, y, texel);
        }
    return {crc("HubMapCity"), kCitySide, texels};
}

// A round mark: 'fill' inside the ring, 'ring' around it (kClearTexel: a
// hollow ring), clear outside.
Picture RoundMark(uint32_t name, uint32_t fill, uint32_t ring)
{
    Bytes texels(kMarkSide * kMarkSide * kBytesPerTexel, 0);
    // 7.5 lies between the two middle texels, which makes the mark symmetric. Rounding it to 8
    // would push the mark to the right and down.
    const float centre = float(kMarkSide - 1) * 0.5f;
    for (uint32_t y = 0; y < kMarkSide; ++y)
        for (uint32_t x = 0; x < kMarkSide; ++x) {
            const float dx = float(x) - centre, dy = float(y) - centre;
            const float distance = std::sqrt(dx * dx + dy * dy);
            // The outer limit is tested first. Along the row at y = 7, x = 0 is clear, x = 1 and 2
            // are ring and x = 3 is fill, so the ring is about two texels thick.
            const uint32_t texel = distance > kMarkRadius ? kClearTexel : distance > kMarkRing ? ring : fill;
            PutTexel(texels, kMarkSide, x, y, texel);
        }
    return {name, kMarkSide, texels};
}

// Builds the names that belong to one place from the place's point: with "Icon", "Name" and
// "About" for its window, its name and its description.
std::string HubName(const char* what, const char* suffix)
{
    return std::string(what) + suffix;
}

// The places' icons on the map; their names and what each is about in a
// panel on the upper screen while one is selected.
void AddMapPlaces(NameCrcFn crc, PackageHud& hud)
{
    using namespace samplehero::hub;
    // The icons hang under the map's picture and are placed in its fractions, so they move and
    // grow with it. A place's names are strings, not windows: one panel on the upper screen serves
    // all the places, and its two lines start empty.
    const uint32_t map = crc(kMapPictureName);
    for (const MapPlace& place : kPlaces) {
        WindowDesc icon = Hidden(PictureBox(crc(HubName(place.point, "Icon").c_str()), map,
                                            {place.icon[0], place.icon[1], kIconSize[0], kIconSize[1]}, kLowerScreen,
                                            crc("HubMapIcon")),
                                 kForeground);
        // Lets the touch point find the icon's window. The object that reacts to the touch is the
        // icon button HubMap makes.
        icon.touchable = true;
        hud.windows.push_back(icon);
        hud.strings.push_back({crc(HubName(place.point, "Name").c_str()), place.name});
        hud.strings.push_back({crc(HubName(place.point, "About").c_str()), place.about});
    }
    hud.windows.push_back(Hidden(
        PictureBox(crc("HubMapPanel"), kNoName, {0.1f, 0.42f, 0.8f, 0.32f}, kUpperScreen, crc("HubMapPanelTexture")),
        kForeground));
    hud.windows.push_back(
        Hidden(Line(crc("HubMapCaption"), crc("HubMapPanel"), {0.05f, 0.08f, 0.9f, 0.4f}, kUpperScreen, kNoName),
               kForeground));
    hud.windows.push_back(Hidden(
        Line(crc("HubMapBody"), crc("HubMapPanel"), {0.05f, 0.52f, 0.9f, 0.4f}, kUpperScreen, kNoName), kForeground));
}

// The hub's hint on the lower screen; over it, hidden until the map opens,
// the frame with the city map in it (the places, the selection's ring, the
// hero's and the go-to markers on the map) and the line naming the place
// pointed at; on the upper screen the map's title and how to use it.
PackageHud HubMapHud(NameCrcFn crc)
{
    using namespace samplehero::hub;
    using Map = HUDLevelSelectionMap;
    PackageHud hud;
    hud.prefix = "HubMap";
    // The places' icon has two looks of one shape, so a highlight needs no more than a change of
    // texture. The selection's ring has a clear middle to let the icon under it show.
    hud.pictures = {CityPicture(crc),
                    RoundMark(crc("HubMapIcon"), kIconTexel, kRingTexel),
                    RoundMark(crc("HubMapIconHighlight"), kIconHighlightTexel, kRingTexel),
                    RoundMark(crc("HubMapSelectionRing"), kClearTexel, kSelectionTexel),
                    RoundMark(crc("HubMapHero"), kHeroTexel, kRingTexel),
                    RoundMark(crc("HubMapGoTo"), kGoToTexel, kRingTexel),
                    Solid(crc("HubMapPanelTexture"), 0x1A2866FFu)};
    hud.strings.push_back({crc("HubHint"), u"LEFT RIGHT: LOOK  A: CHOOSE"});
    WindowDesc hint =
        Line(crc("HubHintWindow"), kNoName, {0.04f, 0.4f, 0.92f, 0.2f}, kLowerScreen, crc("HubHint"), kHubHintColour);
    // The hint is visible from the start at the lowest priority. The map's frame is opaque and
    // lies over it, so the hint need not be hidden when the map opens.
    hint.priority = kBackdrop;
    hud.windows.push_back(hint);
    // The map's rectangle comes from the hub's layout and is its starting position. The frame
    // stays where it is, while the picture inside it can be scrolled and enlarged with what hangs
    // under it.
    const uint32_t frame = crc(kMapFrameName), map = crc(kMapPictureName);
    hud.windows.push_back(
        Hidden(Box(frame, kNoName, {0.0f, 0.0f, 1.0f, 1.0f}, kLowerScreen, kMapFrameColour), kMapPriority));
    hud.windows.push_back(Hidden(
        PictureBox(map, frame, {kMapStart[0], kMapStart[1], kMapSize[0], kMapSize[1]}, kLowerScreen, crc("HubMapCity")),
        kForeground));
    AddMapPlaces(crc, hud);
    // As large as an icon and in the same parent, so it can be laid over an icon by copying its
    // left and top. Its priority lifts it above the icons, which are its siblings.
    hud.windows.push_back(Hidden(PictureBox(crc(kSelectionFrameName), map, {0.0f, 0.0f, kIconSize[0], kIconSize[1]},
                                            kLowerScreen, crc("HubMapSelectionRing")),
                                 kMapTextPriority));
    // Marked visible, unlike the go-to marker, but it appears only with the map it belongs to.
    hud.windows.push_back(PictureBox(crc(kHeroMarkerName), map, kHeroMarkerRect, kLowerScreen, crc("HubMapHero")));
    // Where the stylus was held on the map; a tap on it walks the hero there.
    WindowDesc goTo =
        Hidden(PictureBox(crc(kGoToMarkerName), map, kGoToRect, kLowerScreen, crc("HubMapGoTo")), kForeground);
    goTo.touchable = true;
    hud.windows.push_back(goTo);
    // Shows nothing: it is hidden and has no colour. It spans the whole map, a width of 1, which
    // leaves the detection radius unscaled.
    hud.windows.push_back(
        Hidden(Box(crc("HubMapMarkerSize"), map, kMarkerSizeRect, kLowerScreen, kNoBackground), kForeground));
    hud.strings.push_back({Map::kNoHoverString, u"CHOOSE A PLACE"});
    hud.windows.push_back(
        Line(crc("HubMapInfo"), frame, {0.0f, 0.86f, 1.0f, 0.14f}, kLowerScreen, Map::kNoHoverString, kPanelColour));
    hud.strings.push_back({crc("HubMapTitle"), u"CITY MAP"});
    hud.strings.push_back({crc("HubMapHelp"), u"PAD: PLACE  A: GO  B: BACK"});
    // The map's title and help hang under a window of the upper screen that starts hidden; the
    // place's panel lies below it, from 0.42 where this one ends at 0.38.
    hud.windows.push_back(Hidden(
        Box(Map::kOpenWindowName, kNoName, {0.05f, 0.06f, 0.9f, 0.32f}, kUpperScreen, kPanelColour), kForeground));
    hud.windows.push_back(Line(crc("HubMapTitleLine"), Map::kOpenWindowName, {0.05f, 0.08f, 0.9f, 0.4f}, kUpperScreen,
                               crc("HubMapTitle")));
    hud.windows.push_back(
        Line(crc("HubMapHelpLine"), Map::kOpenWindowName, {0.05f, 0.52f, 0.9f, 0.4f}, kUpperScreen, crc("HubMapHelp")));
    // The marker's walk ends on a place with a question: go there?
    AddDialogs(crc, hud);
    hud.strings.push_back({Map::kTitleString, u"CITY MAP"});
    hud.strings.push_back({Map::kQuestionString, u"GO TO THIS PLACE"});
    return hud;
}

// A touch button's arguments: its own window (or none: a screen lends it
// one), what a touch on it, the touch point coming onto it and leaving it
// do, and whether it shows its window while active.
Bytes ButtonArgs(NameCrcFn crc, uint32_t window, const std::vector<samplelinked::Action>& click,
                 const std::vector<samplelinked::Action>& enter, const std::vector<samplelinked::Action>& leave)
{
    // Written between the click's list and the two others, as that is the record's order. An empty
    // list of actions still takes its place in the record, so a button that ignores the touch
    // point passes empty ones and the fields behind do not move.
    constexpr uint32_t kShown = 1;
    const uint32_t element = crc("GLActionArgs");
    return samplelinked::LinkedArgs(crc("ClickableHUDArgs"))
        .U32(window)
        .Actions(element, click)
        .U32(kShown)
        .Actions(element, enter)
        .Actions(element, leave)
        .Build();
}

// The map's arguments: its windows, no level menu, the markers' speeds,
// no set-up object, and no action lists of its own.
Bytes HubMapArgs(NameCrcFn crc)
{
    using namespace samplehero::hub;
    using Map = HUDLevelSelectionMap;
    // Zeros keep the places of fields the hub's map does not use. The order of all the values
    // below is the record's layout; leaving one out would shift the rest.
    constexpr uint32_t kNoLevelMenu = 0, kUnused = 0;
    const uint32_t element = crc("GLActionArgs");
    samplelinked::LinkedArgs args(crc("HUDLevelSelectionMapArgs"));
    args.U32(crc(kMapPictureName)).U32(crc(kMapFrameName)).U32(crc(kHeroMarkerName)).U32(kNoLevelMenu);
    args.U32(crc("HubMapMarkerSize")).U32(kUnused).F32(kHeroMarkerSpeed).F32(kCentringSpeed).U32(kUnused);
    args.U32(kUnused).U32(crc(kSelectionFrameName)).U32(kNoName).Records({}).U32(kUnused).F32(kStickScrollSpeed);
    args.U32(kUnused).U32(crc("HubMapInfo"));
    // Writes one empty list for each word from the first list's position to the last's, both
    // included. A list without actions takes one word, which is why the position can be stepped by
    // that size.
    for (uint32_t list = Map::kArgOnOpenActions; list <= Map::kArgOnActivateActions; list += sizeof(uint32_t))
        args.Actions(element, {});
    // Checks that the fields written above add up to the layout the class defines. If a field is
    // missing or one too many, the position differs and an empty record is returned in place of
    // one whose fields are shifted.
    return args.Pos() == Map::kArgOnActivateActions + sizeof(uint32_t) ? args.Build() : Bytes{};
}

// ---- the vigilante mode ----------------------------------------------------------------------

// The mode's own level: the upper screen says where the player is and what
// he has (level, XP and AP with their bars), the lower screen holds the
// area map, the mission and style lists and the mission's meter and
// result.
constexpr Colour kVigilanteUpperColour = {0.06f, 0.10f, 0.08f, 1.0f};
constexpr Colour kVigilanteLowerColour = {0.04f, 0.06f, 0.05f, 1.0f};
constexpr Colour kVigilanteTitleColour = {0.10f, 0.35f, 0.20f, 1.0f};
constexpr Colour kVigilanteBarBackColour = {0.15f, 0.15f, 0.15f, 1.0f};
constexpr Colour kVigilanteXPColour = {0.95f, 0.80f, 0.10f, 1.0f};
constexpr Colour kVigilanteAPColour = {0.20f, 0.45f, 0.95f, 1.0f};
constexpr Colour kVigilanteNeedleColour = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr Colour kVigilantePanelColour = {0.10f, 0.12f, 0.30f, 1.0f};
// The screens of the states lie above the backdrops, and the player's information and the result
// above the screens, so a panel may stay while the state beneath it changes.
constexpr uint32_t kVigilanteScreenPriority = 2, kVigilantePanelPriority = 3;
// The textures the screens set: the frames of the area map (the selected
// area's yellow), rows tinted white or green, the meter's halves, the
// mission's status icons.
constexpr uint32_t kVigilanteFrameLockedRgba = 0x802020FFu, kVigilanteFrameCompletedRgba = 0x20A040FFu,
                   kVigilanteFrameOpenRgba = 0xC8C8C8FFu, kVigilanteFrameSelectedRgba = 0xF0D020FFu,
                   kVigilanteRowRgba = 0x505050FFu, kVigilanteMeterFailRgba = 0xA02020FFu,
                   kVigilanteMeterWinRgba = 0x20A020FFu, kVigilanteLockedAreaRgba = 0x303030FFu,
                   kVigilanteDoneIconRgba = 0xFFFFFFFFu;

// The root of one state on one of the two screens: hidden, covering all of it. The callers pass no
// colour, so the visible backdrop shows behind whichever state is up.
WindowDesc VigilanteScreenBox(uint32_t name, uint8_t screen, Colour colour)
{
    return Hidden(Box(name, kNoName, {0.0f, 0.0f, 1.0f, 1.0f}, screen, colour), kVigilanteScreenPriority);
}

void AddVigilanteStrings(NameCrcFn crc, PackageHud& hud)
{
    using namespace samplegame::vigilante;
    // Remembers how many strings were there before, so that the replacement of "%d" further down
    // touches those added from here on.
    const size_t first = hud.strings.size();
    // "%d" is a shorthand for this table. It is replaced below by the one character that marks a
    // number's place, so "%d OF %d" goes from 8 characters to 6. The search can start again from
    // the front each time, because what is put in holds no "%d".
    hud.strings.insert(hud.strings.end(), {{0x4E9F2142u, u"LEVEL %d"},
                                           {0xA3F58F0Du, u"%d OF %d"},
                                           {0x778AC28Cu, u"%d OF %d"},
                                           {0x852F4AEEu, u"DIFFICULTY %d"},
                                           {0xC0CE0D7Bu, u"AP %d"},
                                           {0x49C1B6CCu, u"CHANCE %d"},
                                           {0x2EB5BAB1u, u"XP %d"},
                                           {0x3C21CE29u, u"NEEDS %d"},
                                           {0x95B8BC17u, u"%d"},
                                           {0xF344D4DDu, u"XP BONUS %d"},
                                           {0x25E49028u, u"AP OFF %d"},
                                           {0xD0A2DD7Au, u"SUCCESS"},
                                           {0x86988A73u, u"FAILURE"},
                                           {0xE53EB82Au, u"AREA CLEARED"},
                                           {0x55D70E85u, u"MISSIONS"},
                                           {0xD31F0119u, u"STORY"},
                                           {0x660ED233u, u"THE AREA STORY"},
                                           {0x08580021u, u"PATROLS"},
                                           {0xBDD583B2u, u"NONE HERE"},
                                           {0x5333C63Fu, u"HEROICS"},
                                           {0xECADC58Bu, u"NONE HERE"},
                                           {0x036A9D7Bu, u"FINISH THE MISSION BEFORE"},
                                           {0x4E9FBB11u, u"VIGILANTE"},
                                           {0x012D56CAu, u"PICK AN AREA OF THE CITY"},
                                           {0x76B3843Au, u"PLAY ITS MISSIONS WITH AP"},
                                           {0xED16C855u, u"MISSIONS GIVE XP"},
                                           {0x75B5BF45u, u"MIDTOWN IS SAFE AGAIN"},
                                           {0xEDB8E879u, u"VIGILANTE"},
                                           {0x302050E6u, u"BACK TO THE MENU"},
                                           {0x140F20A6u, u"NEEDS LEVEL %d"},
                                           {0x5400B58Cu, u"CLEAR MIDTOWN FIRST"},
                                           {0x9517E5DEu, u"THIS MISSION IS LOCKED"},
                                           {0x82852558u, u"NOT ENOUGH AP"},
                                           {crc("VigilanteAreasTitle"), u"CITY AREAS"},
                                           {crc("VigilanteMissionsTitle"), u"MISSIONS"},
                                           {crc("VigilanteStylesTitle"), u"CHOOSE A STYLE"},
                                           {crc("VigilanteMeterTitle"), u"MISSION UNDER WAY"},
                                           {crc("VigilanteDoneTitle"), u"WELL DONE"}});
    // The names come from the layout's area, mission and style names with a suffix for what the
    // text is: "Name", "Title", "About", "Won" and "Lost". A style's name is used as it is, so it
    // must be unique among all the strings.
    for (const Area& area : kAreas) {
        hud.strings.push_back({crc((std::string(area.name) + "Name").c_str()), area.label});
        const Mission& mission = area.mission;
        const std::string name = mission.name;
        hud.strings.push_back({crc((name + "Title").c_str()), mission.title});
        hud.strings.push_back({crc((name + "About").c_str()), mission.about});
        hud.strings.push_back({crc((name + "Won").c_str()), mission.won});
        hud.strings.push_back({crc((name + "Lost").c_str()), mission.lost});
        for (const Style& style : mission.styles)
            hud.strings.push_back({crc(style.name), style.text});
    }
    // A number's place in a text.
    for (size_t i = first; i < hud.strings.size(); ++i)
        for (size_t at = hud.strings[i].text.find(u"%d"); at != std::u16string::npos;
             at = hud.strings[i].text.find(u"%d"))
            hud.strings[i].text.replace(at, 2, 1, HUDTxtChars::kPlaceInt);
    // Added after the loop that looks for "%d", so a number's place written in one of these texts
    // would stay as it is typed. They are fixed texts without numbers.
    hud.strings.insert(hud.strings.end(), {{crc("VigilanteLegendTitle"), u"HOW TO PLAY"},
                                           {crc("VigilanteLegendHint"), u"LEFT, RIGHT: PAGES"},
                                           {crc("VigilanteLegend0Line0"), u"PICK AN AREA ON THE MAP"},
                                           {crc("VigilanteLegend0Line1"), u"THEN ONE OF ITS MISSIONS"},
                                           {crc("VigilanteLegend1Line0"), u"A MISSION COSTS AP"},
                                           {crc("VigilanteLegend1Line1"), u"AP COME BACK WITH TIME"},
                                           {crc("VigilanteLegend2Line0"), u"MISSIONS GIVE XP"},
                                           {crc("VigilanteLegend2Line1"), u"LEVELS OPEN NEW AREAS"}});
    // Used twice: as labels beside the progress on the upper screen and as the words of the group
    // buttons on the lower one.
    hud.strings.push_back({crc("VigilanteGroup0"), u"STORY"});
    hud.strings.push_back({crc("VigilanteGroup1"), u"PATROL"});
    hud.strings.push_back({crc("VigilanteGroup2"), u"HEROIC"});
}

void AddVigilantePictures(NameCrcFn crc, PackageHud& hud)
{
    using namespace samplegame::vigilante;
    using Screens = VigilanteScreens;
    // One-colour textures under the names the screens set. The row's is a mid grey, so that a tint
    // of white or green can be told apart on it.
    hud.pictures.insert(hud.pictures.end(),
                        {Solid(Screens::kFrameLocked, kVigilanteFrameLockedRgba),
                         Solid(Screens::kFrameCompleted, kVigilanteFrameCompletedRgba),
                         Solid(Screens::kFrameOpen, kVigilanteFrameOpenRgba),
                         Solid(Screens::kFrameSelected, kVigilanteFrameSelectedRgba),
                         Solid(crc("VigilanteRow"), kVigilanteRowRgba), Solid(0xEFCA929Du, kVigilanteMeterFailRgba),
                         Solid(0xA5EA7F57u, kVigilanteMeterWinRgba), Solid(0xCD07BC67u, kVigilanteDoneIconRgba)});
    for (const Area& area : kAreas) {
        // Two pictures per area: its own colour once it is open, and the same dark grey for each
        // area while it is locked. The names come from the area's, so a new area in the layout
        // gets both without a change here.
        hud.pictures.push_back(Solid(crc((std::string(area.name) + "Picture").c_str()), area.colour));
        hud.pictures.push_back(Solid(crc((std::string(area.name) + "Locked").c_str()), kVigilanteLockedAreaRgba));
    }
}

// The upper screen: the state's heading and text over the player's
// information panel.
void AddVigilanteUpper(NameCrcFn crc, PackageHud& hud)
{
    // Roots of four of the states' screens, each given a heading in the loop below. The legend has
    // a heading of its own further down, because it also needs pages.
    constexpr uint32_t kAreasTop = 0x996565AAu, kDoneTop = 0x45EA1CCBu, kMissionsTop = 0xEFDAC42Cu,
                       kMeterTop = 0x2F3CB6C2u;
    hud.windows.push_back(Backdrop(crc("VigilanteUpperBackdrop"), kUpperScreen, kVigilanteUpperColour));
    // Backdrop returns a hidden window, to be shown by a controller in the front end. Here it is
    // switched on at once, on the window just added, so this must directly follow the push.
    hud.windows.back().visible = true;
    const std::pair<uint32_t, const char*> tops[] = {{kAreasTop, "VigilanteAreasTitle"},
                                                     {kDoneTop, "VigilanteDoneTitle"},
                                                     {kMissionsTop, "VigilanteMissionsTitle"},
                                                     {kMeterTop, "VigilanteMeterTitle"}};
    for (const auto& [top, title] : tops) {
        hud.windows.push_back(VigilanteScreenBox(top, kUpperScreen, kNoBackground));
        hud.windows.push_back(Line(crc((std::string(title) + "Line").c_str()), top, {0.05f, 0.03f, 0.9f, 0.12f},
                                   kUpperScreen, crc(title), kVigilanteTitleColour));
    }
    hud.windows.push_back(Line(0x590E8984u, kAreasTop, {0.05f, 0.18f, 0.9f, 0.1f}, kUpperScreen, kNoName));
    // The windows for the three groups' progress, indexed by group like the labels beside them,
    // which start at 0.30, 0.40 and 0.50.
    const uint32_t progress[] = {0x10B58E2Eu, 0xA3F13A41u, 0x1D77756Au};
    for (uint32_t i = 0; i < VigilanteScreens::kGroupCount; ++i) {
        const float top = 0.30f + 0.1f * float(i);
        const std::string group = "VigilanteGroup" + std::to_string(i);
        hud.windows.push_back(Line(crc((group + "Label").c_str()), kAreasTop, {0.05f, top, 0.4f, 0.08f}, kUpperScreen,
                                   crc(group.c_str())));
        hud.windows.push_back(Line(progress[i], kAreasTop, {0.5f, top, 0.45f, 0.08f}, kUpperScreen, kNoName));
    }
    // The legend: three pages of how the mode is played, one shown at a
    // time.
    constexpr uint32_t kLegendTop = 0x4D6C6A92u;
    hud.windows.push_back(VigilanteScreenBox(kLegendTop, kUpperScreen, kNoBackground));
    hud.windows.push_back(Line(crc("VigilanteLegendTitleLine"), kLegendTop, {0.05f, 0.03f, 0.9f, 0.12f}, kUpperScreen,
                               crc("VigilanteLegendTitle"), kVigilanteTitleColour));
    hud.windows.push_back(Line(crc("VigilanteLegendHintLine"), kLegendTop, {0.05f, 0.5f, 0.9f, 0.08f}, kUpperScreen,
                               crc("VigilanteLegendHint")));
    // All the pages start hidden in the same place, and one of them has to be shown for the legend
    // to have a text. Each page holds two lines whose strings are named by page and line, such as
    // "VigilanteLegend1Line0".
    for (uint32_t page = 0; page < VigilanteScreens::kLegendPageCount; ++page) {
        const uint32_t window = VigilanteScreens::kLegendPages[page];
        const std::string name = "VigilanteLegend" + std::to_string(page);
        hud.windows.push_back(
            Hidden(Box(window, kLegendTop, {0.0f, 0.18f, 1.0f, 0.3f}, kUpperScreen, kNoBackground), kForeground));
        for (uint32_t line = 0; line < 2; ++line) {
            const std::string text = name + "Line" + std::to_string(line);
            hud.windows.push_back(Line(crc((text + "Window").c_str()), window,
                                       {0.05f, 0.05f + 0.45f * float(line), 0.9f, 0.35f}, kUpperScreen,
                                       crc(text.c_str())));
        }
    }
    // These lines are empty and known by number: the screens put the area's and the mission's
    // texts into them.
    hud.windows.push_back(Line(0x77F3D734u, kDoneTop, {0.05f, 0.25f, 0.9f, 0.12f}, kUpperScreen, kNoName));
    hud.windows.push_back(Line(0x8C296B54u, kMissionsTop, {0.05f, 0.18f, 0.9f, 0.08f}, kUpperScreen, kNoName));
    hud.windows.push_back(Line(0xEC887284u, kMissionsTop, {0.05f, 0.30f, 0.9f, 0.1f}, kUpperScreen, kNoName));
    hud.windows.push_back(Line(0xF0CED585u, kMissionsTop, {0.05f, 0.42f, 0.9f, 0.1f}, kUpperScreen, kNoName));
    // The player's information along the bottom: level, XP and AP with
    // their bars.
    const uint32_t panel = VigilanteScreens::kInfoPanel;
    // Outside the states' roots, at the bottom from 0.62 on, so that it can stay up while they
    // change. The states keep their own text above that line; the lowest ends at 0.58.
    hud.windows.push_back(Hidden(Box(panel, kNoName, {0.0f, 0.62f, 1.0f, 0.38f}, kUpperScreen, kVigilantePanelColour),
                                 kVigilantePanelPriority));
    hud.windows.push_back(Line(0x41FC3208u, panel, {0.04f, 0.06f, 0.4f, 0.26f}, kUpperScreen, kNoName));
    // A row holds the text's window, the bar's window, the name of the track behind it, the bar's
    // colour and its top in the panel.
    const std::tuple<uint32_t, uint32_t, const char*, Colour, float> bars[] = {
        {0x96869516u, 0xBB828365u, "VigilanteXPBarBack", kVigilanteXPColour, 0.38f},
        {0x8EFCD3C7u, 0x49F8E5FBu, "VigilanteAPBarBack", kVigilanteAPColour, 0.68f}};
    for (const auto& [text, bar, back, colour, top] : bars) {
        hud.windows.push_back(Line(text, panel, {0.04f, top, 0.4f, 0.24f}, kUpperScreen, kNoName));
        hud.windows.push_back(
            Box(crc(back), panel, {0.5f, top + 0.04f, 0.46f, 0.16f}, kUpperScreen, kVigilanteBarBackColour));
        // The bar fills its track at first. As a child of the track its width is the share that is
        // filled: a width of 0.5 would cover half the track without knowing the track's size.
        hud.windows.push_back(Box(bar, crc(back), {0.0f, 0.0f, 1.0f, 1.0f}, kUpperScreen, colour));
    }
}

// A row of a list: a grey picture the screens tint white or green.
WindowDesc VigilanteRow(NameCrcFn crc, uint32_t name, uint32_t parent, float top)
{
    // No tint is given, so the row starts with its texture's own grey.
    return PictureBox(name, parent, {0.05f, top, 0.9f, 0.17f}, kLowerScreen, crc("VigilanteRow"));
}

// The lower screen: the area map, the mission list, the style list, the
// meter and the result panel.
void AddVigilanteLower(NameCrcFn crc, PackageHud& hud)
{
    using Screens = VigilanteScreens;
    // The roots of the lower screen's four states. The result panel is not under the meter's root
    // but separate, like the player's panel above.
    constexpr uint32_t kAreasBottom = 0xDF845C3Eu, kMissionsBottom = 0xFBA85556u, kStylesBottom = 0x9F47C1CEu,
                       kMeterBottom = 0xD138BF94u;
    hud.windows.push_back(Backdrop(crc("VigilanteLowerBackdrop"), kLowerScreen, kVigilanteLowerColour));
    hud.windows.back().visible = true;
    for (uint32_t bottom : {kAreasBottom, kMissionsBottom, kStylesBottom, kMeterBottom})
        hud.windows.push_back(VigilanteScreenBox(bottom, kLowerScreen, kNoBackground));
    // The map: each area a picture inside its frame, side by side.
    for (uint32_t i = 0; i < samplegame::vigilante::kAreaCount; ++i) {
        // Areas start at 0.08 and 0.54 and are 0.38 wide, so the width is used up by two; a third
        // in the layout would begin at 1.00, off the screen. The picture is inset by a tenth on
        // all sides, and what remains visible of the frame is a border in the state's colour.
        hud.windows.push_back(PictureBox(Screens::kAreaFrames[i], kAreasBottom,
                                         {0.08f + 0.46f * float(i), 0.25f, 0.38f, 0.5f}, kLowerScreen,
                                         Screens::kFrameOpen));
        hud.windows.push_back(PictureBox(Screens::kAreaPictures[i], Screens::kAreaFrames[i], {0.1f, 0.1f, 0.8f, 0.8f},
                                         kLowerScreen, kNoName));
    }
    // The mission list: the three groups' buttons, then the rows.
    for (uint32_t group = 0; group < Screens::kGroupCount; ++group)
        hud.windows.push_back(Line(Screens::kGroupButtons[group], kMissionsBottom,
                                   {0.05f + 0.31f * float(group), 0.03f, 0.28f, 0.12f}, kLowerScreen,
                                   crc(("VigilanteGroup" + std::to_string(group)).c_str()), kItemColour));
    // Row n starts at 0.2 + 0.2 * n, below the group buttons, and is 0.17 high: the fourth ends at
    // 0.97. Title and difficulty stand one above the other at the left, the cost and the status
    // icon at the right, the icon hidden until it has something to tell.
    for (uint32_t row = 0; row < Screens::kRowCount; ++row) {
        const uint32_t window = Screens::kMissionRows[row];
        hud.windows.push_back(VigilanteRow(crc, window, kMissionsBottom, 0.2f + 0.2f * float(row)));
        hud.windows.push_back(
            Line(Screens::kMissionTitles[row], window, {0.02f, 0.05f, 0.7f, 0.45f}, kLowerScreen, kNoName));
        hud.windows.push_back(
            Line(Screens::kMissionDifficulties[row], window, {0.02f, 0.52f, 0.6f, 0.45f}, kLowerScreen, kNoName));
        hud.windows.push_back(
            Line(Screens::kMissionCosts[row], window, {0.74f, 0.05f, 0.16f, 0.45f}, kLowerScreen, kNoName));
        hud.windows.push_back(
            Hidden(PictureBox(Screens::kMissionIcons[row], window, {0.9f, 0.2f, 0.08f, 0.6f}, kLowerScreen, kNoName),
                   kForeground));
    }
    // The style list: each row its name, chance of success and XP.
    constexpr uint32_t kStyleNames[] = {0xDACCD225u, 0xAD5200D5u, 0x36F74CBAu, 0x426FA535u};
    constexpr uint32_t kStyleSuccess[] = {0x8370E6D3u, 0xF4EE3423u, 0x6F4B784Cu, 0x1BD391C3u};
    constexpr uint32_t kStyleXP[] = {0x6E9FC4EAu, 0x1901161Au, 0x82A45A75u, 0xF63CB3FAu};
    for (uint32_t row = 0; row < Screens::kRowCount; ++row) {
        const uint32_t window = Screens::kStyleRows[row];
        // These rows are spaced wider than the missions', 0.22, and start higher at 0.1, as there
        // are no buttons above them.
        hud.windows.push_back(VigilanteRow(crc, window, kStylesBottom, 0.1f + 0.22f * float(row)));
        hud.windows.push_back(Line(kStyleNames[row], window, {0.02f, 0.05f, 0.5f, 0.45f}, kLowerScreen, kNoName));
        hud.windows.push_back(Line(kStyleSuccess[row], window, {0.02f, 0.52f, 0.5f, 0.45f}, kLowerScreen, kNoName));
        hud.windows.push_back(Line(kStyleXP[row], window, {0.6f, 0.05f, 0.35f, 0.45f}, kLowerScreen, kNoName));
    }
    // The meter: a failing and a winning half with the needle over them.
    hud.windows.push_back(PictureBox(0x46ABDAB3u, kMeterBottom, {0.05f, 0.1f, 0.45f, 0.2f}, kLowerScreen, kNoName));
    // The halves meet at 0.5 and together cover 0.05 to 0.95. Neither has a texture yet.
    hud.windows.push_back(PictureBox(0x2723D2E5u, kMeterBottom, {0.5f, 0.1f, 0.45f, 0.2f}, kLowerScreen, kNoName));
    hud.windows.push_back(
        Box(crc("VigilanteMeterTrack"), kMeterBottom, {0.05f, 0.06f, 0.9f, 0.28f}, kLowerScreen, kNoBackground));
    // The track has no colour of its own and covers the same width as the two halves, so the
    // needle's left runs from 0 to 1 over both. At 0.45 of the track it stands at 0.05 + 0.45 *
    // 0.9 = 0.455 of the screen, left of the middle.
    hud.windows.push_back(Box(Screens::kNeedle, crc("VigilanteMeterTrack"), {0.45f, 0.0f, 0.02f, 1.0f}, kLowerScreen,
                              kVigilanteNeedleColour));
    // The result, below the meter.
    const uint32_t result = Screens::kResultPanel;
    // Starts at 0.4, below the meter, which ends at 0.34, so both can be seen together.
    hud.windows.push_back(Hidden(Box(result, kNoName, {0.05f, 0.4f, 0.9f, 0.55f}, kLowerScreen, kVigilantePanelColour),
                                 kVigilantePanelPriority));
    hud.windows.push_back(Line(0x1D54B512u, result, {0.04f, 0.04f, 0.92f, 0.22f}, kLowerScreen, kNoName));
    hud.windows.push_back(Line(0xE2654BF2u, result, {0.04f, 0.28f, 0.92f, 0.22f}, kLowerScreen, kNoName));
    hud.windows.push_back(Line(0xC67F918Du, result, {0.04f, 0.52f, 0.92f, 0.22f}, kLowerScreen, kNoName));
    hud.windows.push_back(Line(0x4BF60501u, result, {0.04f, 0.76f, 0.5f, 0.22f}, kLowerScreen, kNoName));
}

// The dialogs bring the quit question's texts and the answer styles with them, and the vigilante
// package needs the dialog objects to match.
PackageHud VigilanteHud(NameCrcFn crc)
{
    PackageHud hud;
    hud.prefix = "Vigilante";
    AddVigilanteStrings(crc, hud);
    AddVigilantePictures(crc, hud);
    AddVigilanteUpper(crc, hud);
    AddVigilanteLower(crc, hud);
    AddDialogs(crc, hud);
    return hud;
}

} // namespace

Bytes StartupPackage(NameCrcFn crc, const char* baseName)
{
    // Named once because it is used as the object's class and in the list of classes.
    constexpr const char* kLogos = "StartupControlKVR300";
    const std::vector<const char*> classes = {kLogos, "LegalControl", "LegalScreen"};
    const PackageHud hud = LegalHud(crc);
    GameObjRecord screen = LogicObject(crc, LegalScreen::kObjectName, "LegalScreen", "LegalScreen");
    // The legal screen's object holds the references, not the control's: it is the one whose
    // windows need the font and the pictures.
    screen.references = HudReferences(crc, hud);
    const std::vector<ChunkWriter> objects = {
        GameObjChunk(LogicObject(crc, crc("Logos"), "Logos", kLogos)), GameObjChunk(screen),
        GameObjChunk(LogicObject(crc, LegalControl::kObjectName, "LegalControl", "LegalControl"))};
    // The function is called twice and takes the description by reference, which is fine because
    // WithData has returned before 'hud' goes out of scope. The objects are built beforehand and
    // written the same both times; the libraries are the part that depends on the offsets.
    return WithData(
        [&](const std::vector<uint32_t>& offsets) {
            std::vector<ChunkWriter> chunks = {PackageHeaderChunk(StartupControl::kBootPackage, baseName,
                                                                  "Sample ROM: the logo movies and the legal screens"),
                                               LanguageMapChunk({kLanguageEnglish}), CodeLibrary(crc, classes)};
            for (const ChunkWriter& chunk : HudLibraries(crc, hud, offsets).Chunks())
                chunks.push_back(chunk);
            chunks.push_back(LegalImageBlock(crc));
            chunks.push_back(GameObjsChunk(objects));
            return chunks;
        },
        HudDataRecords(hud));
}

Bytes FrontEndPackage(NameCrcFn crc)
{
    const PackageHud hud = FrontEndHud(crc);
    // What is needed to make an object that takes no arguments. The screens with arguments come
    // from ExtrasObjects and OptionsObjects.
    struct Screen {
        uint32_t name;
        const char* objectName;
        const char* logicClass;
    };
    const Screen screens[] = {{FrontScreenKit::kControlName, "FrontEndControl", "FrontScreenControl_Mid"},
                              {FrontScreenKit::kStartScreenName, "FrontEndStart", "HUDStartScreen_Mid"},
                              {FrontScreenKit::kSaveSelectName, "FrontEndSaves", "HUDSaveSelect_Mid"},
                              {FrontScreenKit::kMainMenuName, "FrontEndMenu", "HUDMainMenu_Mid"},
                              {FrontScreenKit::kDifficultyName, "FrontEndDifficulty", "HUDDifficultySelection"}};
    // Filled from three places: the loop below and the two functions after it. It must be complete
    // before the chunks are built, as the code library is written from it.
    std::vector<const char*> classes;
    std::vector<ChunkWriter> objects;
    for (const Screen& screen : screens) {
        classes.push_back(screen.logicClass);
        GameObjRecord object = LogicObject(crc, screen.name, screen.objectName, screen.logicClass);
        // One object is enough to keep the resources loaded, and the control is chosen because it
        // runs through all the screens.
        if (screen.name == FrontScreenKit::kControlName)
            object.references = HudReferences(crc, hud);
        objects.push_back(GameObjChunk(object));
    }
    for (const GameObjRecord& object : ExtrasObjects(crc, classes))
        objects.push_back(GameObjChunk(object));
    for (const GameObjRecord& object : OptionsObjects(crc, classes))
        objects.push_back(GameObjChunk(object));
    return WithData(
        [&](const std::vector<uint32_t>& offsets) {
            std::vector<ChunkWriter> chunks = {PackageHeaderChunk(samplegame::kFrontEndPackage,
                                                                  samplegame::kFrontEndPackageName,
                                                                  "Sample ROM: the front end"),
                                               LanguageMapChunk({kLanguageEnglish}), CodeLibrary(crc, classes)};
            for (const ChunkWriter& chunk : HudLibraries(crc, hud, offsets).Chunks())
                chunks.push_back(chunk);
            // The save screen finds the level names by the block's own name, so the block stands
            // as a library by itself and not as an argument of that screen's object.
            chunks.push_back(LevelNamesBlock(crc));
            chunks.push_back(GameObjsChunk(objects));
            return chunks;
        },
        HudDataRecords(hud));
}

Bytes VigilantePackage(NameCrcFn crc)
{
    using namespace samplegame::vigilante;
    const PackageHud hud = VigilanteHud(crc);
    const std::vector<const char*> classes = {"VigilanteControl", "HUDWindowManager", "BaseWindowComponentObj"};
    // The object's number is the CRC of the layout's control name, and the same text is its
    // readable name.
    GameObjRecord control = LogicObject(crc, crc(kControlName), kControlName, "VigilanteControl");
    control.references = HudReferences(crc, hud);
    // The arguments are written elsewhere but filed under the object's own number, as with the
    // objects built here.
    control.logic->paramBlock = ParamBlockChunk(control.nameCrc, samplevigilante::ControlArgs(crc));
    // The dialog manager and the dialog's template come before the control that uses them. The
    // windows these two work with are those of AddDialogs.
    const std::vector<ChunkWriter> objects = {
        GameObjChunk(LogicObject(crc, crc("VigilanteDialogs"), "VigilanteDialogs", "HUDWindowManager")),
        GameObjChunk(
            LogicObject(crc, BaseWindowComponentObj::kTemplateName, "VigilanteDialog", "BaseWindowComponentObj")),
        GameObjChunk(control)};
    return WithData(
        [&](const std::vector<uint32_t>& offsets) {
            std::vector<ChunkWriter> chunks = {
                PackageHeaderChunk(kPackage, kPackageName, "Sample ROM: the vigilante mode"),
                LanguageMapChunk({kLanguageEnglish}), CodeLibrary(crc, classes)};
            for (const ChunkWriter& chunk : HudLibraries(crc, hud, offsets).Chunks())
                chunks.push_back(chunk);
            chunks.push_back(GameObjsChunk(objects));
            return chunks;
        },
        HudDataRecords(hud));
}

// Returns parts and not a package, because the pause screens live in a level's package. The caller
// places the data records, then calls 'libraries' with their offsets in the same order, the font's
// sheet first.
PauseScreens PauseMenu(NameCrcFn crc)
{
    constexpr uint32_t kEmptyList = 0;
    const PackageHud hud = PauseHud(crc);
    PauseScreens pause;
    pause.records = HudDataRecords(hud);
    // Builds the description again and does not capture 'hud', so the function depends on nothing
    // that ends with this call. Its pictures match pause.records because PauseHud gives the same
    // list each time.
    pause.libraries = [crc](const std::vector<uint32_t>& offsets) { return HudLibraries(crc, PauseHud(crc), offsets); };
    GameObjRecord control = LogicObject(crc, crc("PauseControl"), "PauseControl", "PauseMenuControl");
    control.references = HudReferences(crc, hud);
    control.logic->paramBlock = ParamBlockChunk(
        control.nameCrc,
        ArgsRecordWriter(crc("PauseMenuControlArgs")).U32(kNoName).U32(kEmptyList).U32(kEmptyList).Build());
    // The name must be the target in the phone's QUIT entry. Its argument is the note window that
    // AddDialogs makes, which tells on the upper screen what is kept.
    GameObjRecord quit = LogicObject(crc, crc("PauseQuit"), "PauseQuit", "ReturnToFrontScreen");
    quit.logic->paramBlock = ParamBlockChunk(
        quit.nameCrc, ArgsRecordWriter(crc("ReturnToFrontScreenArgs")).U32(crc("PauseQuitNoteWindow")).Build());
    GameObjRecord phone = LogicObject(crc, Smartphone::kObjectName, "PausePhone", "Smartphone");
    phone.logic->paramBlock = ParamBlockChunk(phone.nameCrc, PhoneArgs(crc));
    // Nobody is told of upgrades that stop being blocked.
    GameObjRecord upgrades = LogicObject(crc, crc("PauseUpgradeManager"), "PauseUpgradeManager", "UpgradeManager");
    upgrades.logic->paramBlock =
        ParamBlockChunk(upgrades.nameCrc, ArgsRecordWriter(crc("UpgradeManagerArgs")).U32(kNoName).Build());
    // The names "PauseContinue", "PauseSettings" and "PauseUpgrades" are the targets of the
    // phone's entries. The upgrade menu opens the shops in turn, and those are added in the loop
    // below with the names from Shops().
    pause.objects = {LogicObject(crc, crc("PauseDialogs"), "PauseDialogs", "HUDWindowManager"),
                     LogicObject(crc, BaseWindowComponentObj::kTemplateName, "PauseDialog", "BaseWindowComponentObj"),
                     upgrades,
                     LogicObject(crc, crc("PauseContinue"), "PauseContinue", "ResumeGame"),
                     LogicObject(crc, crc("PauseSettings"), "PauseSettings", "HUDSettings3DS"),
                     LogicObject(crc, crc("PauseUpgrades"), "PauseUpgrades", "HUD_Mid_Upgrade")};
    for (const Shop& shop : Shops()) {
        GameObjRecord object = LogicObject(crc, shop.objectName, shop.objectLabel, shop.logicClass);
        object.logic->paramBlock = ParamBlockChunk(object.nameCrc, ShopArgs(crc, shop));
        pause.objects.push_back(object);
    }
    pause.objects.push_back(quit);
    pause.objects.push_back(phone);
    pause.objects.push_back(control);
    // Each class is listed once, whatever the number of its objects, and covers everything put
    // into pause.objects. A shop with another class would need a line here.
    pause.classes = {
        "HUDWindowManager", "BaseWindowComponentObj", "UpgradeManager",         "ResumeGame",          "HUDSettings3DS",
        "HUD_Mid_Upgrade",  "HUD_Mid_UpgradeOrganic", "HUD_Mid_UpgradeWebTech", "ReturnToFrontScreen", "Smartphone",
        "PauseMenuControl"};
    return pause;
}

PauseScreens HubMap(NameCrcFn crc)
{
    using namespace samplehero::hub;
    using Map = HUDLevelSelectionMap;
    // The screen's own number. The buttons below use it as the target of their actions, so the
    // screen's object has to be created under this same number.
    const uint32_t screen = MapPOI::kMapScreenName;
    const PackageHud hud = HubMapHud(crc);
    PauseScreens map;
    map.records = HudDataRecords(hud);
    // As in PauseMenu, the description is built anew for each call, so HubMapHud must return the
    // same pictures in the same order as for map.records.
    map.libraries = [crc](const std::vector<uint32_t>& offsets) { return HudLibraries(crc, HubMapHud(crc), offsets); };
    // A template: it has no window of its own, as the screen gives one of the places' icons to a
    // button made from it. The three actions tell the screen that a place was tapped, that the
    // touch point came onto it and that it left.
    GameObjRecord iconButton = LogicObject(crc, Map::kIconTemplateName, "HubMapIconButton", "ClickableHUD");
    iconButton.logic->paramBlock = ParamBlockChunk(
        iconButton.nameCrc, ButtonArgs(crc, kNoName, {{screen, Map::kActionPointTapped, {}}},
                                       {{screen, Map::kActionHover, {}}}, {{screen, Map::kActionHoverEnded, {}}}));
    GameObjRecord goTo = LogicObject(crc, Map::kGoToMarkerObjectName, "HubMapGoToButton", "ClickableHUD");
    // A tap on the go-to marker walks the hero's marker to it.
    goTo.logic->paramBlock = ParamBlockChunk(
        goTo.nameCrc, ButtonArgs(crc, crc(kGoToMarkerName), {{screen, Map::kActionGoTo, {}}}, {}, {}));
    GameObjRecord screenObject = LogicObject(crc, screen, "HubMap", "HUDLevelSelectionMap");
    screenObject.references = HudReferences(crc, hud);
    screenObject.logic->paramBlock = ParamBlockChunk(screenObject.nameCrc, HubMapArgs(crc));
    // The touch manager comes first and the map's screen last, after the buttons and dialogs it
    // works with. The buttons share one class, so the list below names "ClickableHUD" once.
    map.objects = {LogicObject(crc, ClickableHUDManager::kObjectName, "HubMapTouch", "ClickableHUDManager"), iconButton,
                   goTo};
    map.objects.push_back(LogicObject(crc, crc("HubMapDialogs"), "HubMapDialogs", "HUDWindowManager"));
    map.objects.push_back(
        LogicObject(crc, BaseWindowComponentObj::kTemplateName, "HubMapDialog", "BaseWindowComponentObj"));
    map.objects.push_back(screenObject);
    map.classes = {"ClickableHUDManager", "ClickableHUD", "HUDWindowManager", "BaseWindowComponentObj",
                   "HUDLevelSelectionMap"};
    return map;
}

} // namespace samplefrontend
