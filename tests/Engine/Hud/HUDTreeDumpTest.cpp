// A package's window library loaded on its thread, resolved into the trees
// of both screens and placed: the trees printed and compared with an
// approved dump (nested windows, a clip rectangle, a rotation, inherited
// colours, a text attribute, a window of the lower screen).
#include <cstdio>
#include <string>

#include "../Package/PKPackageTestFixture.h"
#include "Engine/GELanguages.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUDWindow.h"
#include "Engine/Package/PKPackage.h"
#include "support/writer/HUDWindowWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace HUDTreeDumpTest_cpp {

namespace {

using namespace romwriter;

// Writes a package with five window records, loads and activates it, and compares a printout of
// both screens' window trees with an approved text. Window() and At() build the records, the
// package fixture runs the loading, and Dump() walks each tree from its root. Deactivating and
// freeing the package must then leave both roots without children. The HUD manager has to be
// published before the package loads and must outlast it.
constexpr uint32_t kMenu = 0x3E7, kPanel = 0x9A05E, kIcon = 0x1C0, kLabel = 0x1AB, kLow = 0x10F;
// Option bits as written in a record, not the run-time flags of the dump: the menu is written with
// 0x11 and printed as 080421.
constexpr uint32_t kWide = 0x10, kVisible = 0x1, kClip = 0x4, kHitTestable = 0x40, kInherit = 0x80;

ResourceRecord Window(uint32_t nameCRC, const HUDWindowRecord& record, std::vector<ChunkWriter> attributes = {})
{
    ResourceRecord out;
    out.header.nameCRC = nameCRC;
    out.classData = HUDWindowDataChunk({HUDWindowVariant(record, attributes)});
    return out;
}

// Position and size are fractions of the parent's area. A parent of 0xFFFFFFFF puts the window
// directly under the root of its screen.
HUDWindowRecord At(float x, float y, float w, float h, uint32_t parent, uint32_t options, uint32_t priority = 0)
{
    HUDWindowRecord r;
    r.position[0] = x;
    r.position[1] = y;
    r.position[2] = w;
    r.position[3] = h;
    r.parent = parent;
    r.options = options;
    r.priority = priority;
    return r;
}

// Prints a window, then its children in sibling order, two spaces deeper per level. WillRender
// runs on each window before its values are read, and on a parent before its children.
void Dump(HUDWindow* window, unsigned depth, std::string& out)
{
    window->WillRender();
    const float* v = window->GetVisibleRect();
    char line[256];
    std::snprintf(
        line, sizeof line, "%*s%08X name %08X flags %06X prio %u vis %g %g %g %g colours %08X %08X %08X %08X%s\n",
        int(depth * 2), "", window->GetHandle(), window->GetNameCRC(), window->GetFlags(), window->GetPriority(), v[0],
        v[1], v[2], v[3], window->GetPackedColour(0), window->GetPackedColour(1), window->GetPackedColour(2),
        window->GetPackedColour(3), window->GetTextAttribute() != nullptr ? " text" : "");
    out += line;
    for (HUDWindow* child = window->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        Dump(child, depth + 1, out);
}

class HUDTreeDumpTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        mHud = std::make_unique<HUDMgrImp>();
        gpHUDMgrPtr = mHud.get();
    }
    // The packages go while the HUD manager still runs.
    void TearDown() override
    {
        PKPackageTest::TearDown();
        gpHUDMgrPtr = nullptr;
        mHud.reset();
    }

    std::unique_ptr<HUDMgrImp> mHud;
};

// Handles follow the order of the records, while siblings are listed by priority: the label (0)
// comes before the panel (2). The menu's rectangle is 0.1 * 400 = 40, 0.1 * 240 = 24, 320 and 192.
// The panel inherits: its top edge lies halfway down the menu's red to blue run and gives
// 800080FF, its bottom edge gives blue. The icon does not inherit and stays white.
const char kApproved[] =
    R"(FFFFFFFE name FFFFFFFF flags 100401 prio 0 vis 0 0 400 240 colours FFFFFF00 FFFFFF00 FFFFFF00 FFFFFF00
  00010000 name 000003E7 flags 080421 prio 1 vis 40 24 320 192 colours FF0000FF FF0000FF 0000FFFF 0000FFFF
    00010003 name 000001AB flags 084521 prio 0 vis 40 24 160 48 colours FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF text
    00010001 name 0009A05E flags 081425 prio 2 vis 200 120 80 48 colours 800080FF 800080FF 0000FFFF 0000FFFF
      00010002 name 000001C0 flags 080421 prio 0 vis 296 152 48 80 colours FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF
FFFFFFFD name FFFFFFFF flags 100401 prio 0 vis 0 0 320 240 colours FFFFFF00 FFFFFF00 FFFFFF00 FFFFFF00
  00010004 name 0000010F flags 080401 prio 0 vis 0 0 160 120 colours FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF
)";

TEST_F(HUDTreeDumpTest, ALoadedLibraryMakesTheApprovedTrees)
{
    HUDWindowRecord menu = At(0.1f, 0.1f, 0.8f, 0.8f, 0xFFFFFFFFu, kWide | kVisible, 1);
    for (unsigned corner = 0; corner < 4; ++corner) {
        // Corners 0 and 1 are the top ones and become red, 2 and 3 the bottom ones and become
        // blue.
        const bool top = corner < 2;
        menu.colours[corner][0] = top ? 1.0f : 0.0f;
        menu.colours[corner][1] = 0.0f;
        menu.colours[corner][2] = top ? 0.0f : 1.0f;
    }
    HUDWindowRecord panel = At(0.5f, 0.5f, 0.5f, 0.5f, kMenu, kWide | kVisible | kClip | kInherit, 2);
    // The clip rectangle is placed like the position: the panel's top-left quarter.
    panel.clip[0] = 0.5f;
    panel.clip[1] = 0.5f;
    // A quarter of the menu's 320 by 192 is 80 by 48, which is the size dumped for the panel in
    // place of its full 160 by 96.
    panel.clip[2] = 0.25f;
    panel.clip[3] = 0.25f;
    HUDWindowRecord icon = At(0.5f, 0.5f, 0.5f, 0.5f, kPanel, kWide | kVisible);
    // A quarter turn about the centre. Unrotated, the icon is 80 by 48 at (280, 168) with its
    // centre at (320, 192); turned, it spans 48 by 80 from (296, 152).
    icon.rotation = 1.5707964f;
    HUDWindowRecord label = At(0.0f, 0.0f, 0.5f, 0.25f, kMenu, kWide | kVisible | kHitTestable | 0x8000);
    label.attributes = 0x1;
    HUDWindowRecord low = At(0.0f, 0.0f, 0.5f, 0.5f, 0xFFFFFFFFu, kVisible);
    // The second screen is 320 wide, so half of it is 160 here, where the upper screen would give
    // 200.
    low.screen = 1;

    ResourceLibrary library;
    library.chunkType = CM_CHUNK_HUD_WINDOW_LIBRARY;
    library.records = {Window(kMenu, menu), Window(kPanel, panel), Window(kIcon, icon),
                       Window(kLabel, label, {HUDTextChunk({})}), Window(kLow, low)};
    PackageWriter writer;
    writer.Add(LanguageMapChunk({LANGUAGE_ENGLISH}));
    writer.Add(ResourceLibraryChunk(library));
    writer.Add(EmptyGameObjsChunk());
    Write("Main.pak", writer.Build());
    Mount();
    // The package pointer is returned before RunLoads does the loading, so the trees are read only
    // after loading, activation and one Update.
    PKPackage* main =
        Mgr().LoadPackage(PKPackageBC::kMainPackage, PKPackageBC::kNoRequester, 0, LOADING_PRIORITY_URGENT);
    RunLoads();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Mgr().ActivatePackage(PKPackageBC::kMainPackage));
    Mgr().Update(0.0f, false);

    std::string dump;
    Dump(&mHud->GetRoot(0), 0, dump);
    Dump(&mHud->GetRoot(1), 0, dump);
    // On a mismatch the whole dump is printed, ready to be compared with the approved one.
    EXPECT_EQ(dump, kApproved) << dump;

    // The package takes its windows and names with it.
    ASSERT_TRUE(Mgr().DeactivatePackage(PKPackageBC::kMainPackage, false));
    Mgr().Free();
    EXPECT_EQ(mHud->GetRoot(0).GetFirstChild(), nullptr);
    EXPECT_EQ(mHud->GetRoot(1).GetFirstChild(), nullptr);
    // Both roots still exist at this point, so the count does not include them.
    EXPECT_EQ(mHud->GetWindowCount(), 0);
}

} // namespace

} // namespace HUDTreeDumpTest_cpp
