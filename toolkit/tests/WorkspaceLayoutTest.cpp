// Workspace layout against a model of its rules: static elements by priority, splitter places and rounding,
// hidden parts, drags, maximising and resizes; Qt's widgets sit where the model put them.
#include "toolkit/tests/WorkspaceTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace toolkit_tests {
namespace {

using toolkit::workspacescript::ScriptPanel;

// The rule written out again: in the order given, each edge takes its side of what is left.
std::array<Rect32, 4> carveEdges(Rect32 room, const StaticOrder& order, const std::array<int32_t, 4>& thickness, Rect32& inner)
{
    // Indexed by edge type: 0 top, 1 left, 2 bottom, 3 right. An edge without thickness keeps its
    // empty rectangle. Nothing is cut down to the room left, so callers must pass thicknesses that
    // fit.
    std::array<Rect32, 4> rects{};
    for (const int32_t type : order) {
        const int32_t t = thickness[static_cast<size_t>(type)];
        if (t == 0)
            continue;
        // The rectangle is taken before the room shrinks; the other way round it would start at
        // the moved edge. With a room of (3, 5, 400, 300) and a thickness of 25, the edge gets (3,
        // 5, 25, 300) and leaves (28, 5, 375, 300).
        if (type == kInsertLeft)
            rects[1] = Rect32(room.left, room.top, t, room.height), room.left += t, room.width -= t;
        if (type == kInsertRight)
            rects[3] = Rect32(room.Right() - t, room.top, t, room.height), room.width -= t;
        if (type == kInsertTop)
            rects[0] = Rect32(room.left, room.top, room.width, t), room.top += t, room.height -= t;
        if (type == kInsertBottom)
            rects[2] = Rect32(room.left, room.Bottom() - t, room.width, t), room.height -= t;
    }
    inner = room;
    return rects;
}

// The application's order: left and right take the full height.
constexpr StaticOrder kAppOrder{kInsertLeft, kInsertRight, kInsertTop, kInsertBottom};

TEST(WorkspaceLayout, EveryOrderOfEdgesCarvesTheClientArea)
{
    // next_permutation stops after the last order, so starting from the sorted one is what makes
    // the loop reach all 24.
    StaticOrder order{0, 1, 2, 3};
    do {
        // Each bit stands for one edge type: 5 is binary 0101, so top and bottom are present.
        for (int present = 0; present < 16; ++present) {
            std::array<int32_t, 4> thickness{};
            // A different thickness for each edge, so that two swapped edges cannot go unnoticed.
            for (int32_t type = 0; type < 4; ++type)
                thickness[static_cast<size_t>(type)] = present & (1 << type) ? 20 + 5 * type : 0;
            Rect32 expectedInner;
            const std::array<Rect32, 4> expected = carveEdges(Rect32(3, 5, 400, 300), order, thickness, expectedInner);
            StaticRects rects;
            const Rect32 inner = LayoutStaticElements(Rect32(3, 5, 400, 300), order, thickness, rects);
            EXPECT_EQ(qRect(inner), qRect(expectedInner)) << present;
            for (int32_t type = 0; type < 4; ++type)
                EXPECT_EQ(qRect(rects[static_cast<size_t>(type)]), qRect(expected[static_cast<size_t>(type)])) << present;
        }
    } while (std::next_permutation(order.begin(), order.end()));
    // Edges thicker than the room left take what there is; one left without room shows nothing.
    StaticRects rects;
    // Thicknesses go by type, so this is top 30, left 80, bottom 40, right 30. In the
    // application's order left takes 80 of 100, right gets the remaining 20 of its 30, and no
    // width is left for top and bottom.
    const Rect32 inner = LayoutStaticElements(Rect32(0, 0, 100, 50), kAppOrder, {30, 80, 40, 30}, rects);
    EXPECT_EQ(qRect(rects[kInsertLeft]), QRect(0, 0, 80, 50));
    EXPECT_EQ(qRect(rects[kInsertRight]), QRect(80, 0, 20, 50));
    EXPECT_EQ(qRect(rects[kInsertTop]), QRect());
    EXPECT_EQ(qRect(rects[kInsertBottom]), QRect());
    EXPECT_TRUE(inner.IsEmpty());
}

TEST(WorkspaceLayout, EveryCombinationOfEdgesTakesItsRoomByPriority)
{
    // In the order of the edge types, like the names below: top, left, bottom, right.
    const std::array<int32_t, 4> thickness{20, 30, 25, 35};
    const char* const types[4] = {"T", "L", "B", "R"};
    for (int present = 0; present < 16; ++present) {
        ScriptRun run("window 400 300\ntype A\ntype T border\ntype L border\ntype B border\ntype R border\ncreate A\n");
        std::array<int32_t, 4> expected{};
        for (int32_t type = 0; type < 4; ++type) {
            if (!(present & (1 << type)))
                continue;
            auto* panel = static_cast<ScriptPanel*>(run.Window().SetStaticElement(types[type], type, false));
            // Two sizes are offered, and the second is the one expected as the thickness; 99 would
            // show up at once if the first were taken.
            panel->SetSnapSizes({Point32(99, 99), Point32(thickness[type], thickness[type])});
            expected[type] = thickness[type];
        }
        // The sizes were set after the elements were put in place, so the layout is run again
        // before the rectangles are read.
        run.GetWorkspace().ReLayoutTopLevelWindows();
        Rect32 inner;
        // With all four edges, left is (0, 0, 30, 300), right (365, 0, 35, 300), top (30, 0, 335,
        // 20) and bottom (30, 275, 335, 25), which leaves (30, 20, 335, 255) for the root.
        const std::array<Rect32, 4> rects = carveEdges(Rect32(0, 0, 400, 300), kAppOrder, expected, inner);
        for (int32_t type = 0; type < 4; ++type)
            EXPECT_EQ(qRect(run.Window().GetStaticRect(type)), qRect(rects[type])) << present << " edge " << type;
        EXPECT_EQ(qRect(run.Window().GetRoot()->GetRect()), qRect(inner)) << present;
        expectQtMatchesModel(run);
    }
}

TEST(WorkspaceLayout, EdgesWithoutThicknessOrPanelTakeNothing)
{
    // In "static" the number names the edge, and 2 is the left one; in "snap" it is the panel's
    // id, and L is panel 2 because A was created first. A left edge takes its thickness from the
    // first number of the size, so "40 0" gives 40 and "0 7" nothing.
    ScriptRun run("window 300 200\ntype A\ntype L border\ntype X\ncreate A\nstatic L 2\nstatic X 4\nstatic Q 1\nprint\n"
                  "snap 2 40 0\nprint\nsnap 2 0 7\nprint\n");
    ASSERT_EQ(run.Status(), 0) << run.Err();
    const std::string out = run.Out();
    // X makes no border element and Q has no creator: both are kept by type only.
    EXPECT_NE(out.find("static 1 Q 0 0 0 0 0\nstatic 2 L 2 0 0 0 0\nstatic 4 X 0 0 0 0 0\nframe - 0 0 300 200"), std::string::npos) << out;
    EXPECT_NE(out.find("static 2 L 2 0 0 40 200\nstatic 4 X 0 0 0 0 0\nframe - 40 0 260 200"), std::string::npos) << out;
    // The first print has the same frame line, so the search starts at the last "static 1" to look
    // at the final print only.
    EXPECT_NE(out.find("frame - 0 0 300 200 1 A:1\n", out.rfind("static 1")), std::string::npos) << out;
    expectQtMatchesModel(run);
}

struct SplitCase {
    // False puts the parts side by side and divides the width; true stacks them and divides the
    // height.
    bool orient;
    float place;
    int width;
    int height;
};

TEST(WorkspaceLayout, FirstPartIsThePlacesShareOfTheRoomBesideTheHandle)
{
    // The cases cover halves that need rounding, the two end places, and lengths no longer than
    // the handle.
    const SplitCase cases[] = {{false, 0.5f, 401, 100}, {false, 0.5f, 400, 100}, {true, 0.3333f, 300, 251},
                               {false, 0.0f, 200, 100}, {true, 1.0f, 200, 100},   {false, 0.125f, 4, 50},
                               {true, 0.75f, 100, 3},   {false, 0.999f, 1000, 20}};
    for (const SplitCase& c : cases) {
        const std::string file = layoutFile(splitOf(c.orient, c.place, frameOf({"A"}), frameOf({"B"})));
        ScriptRun run("window " + std::to_string(c.width) + ' ' + std::to_string(c.height) + "\ntype A\ntype B\nload " + file + '\n');
        ASSERT_EQ(run.Status(), 0) << run.Err();
        const int length = c.orient ? c.height : c.width;
        // The handle takes 4 pixels. In a shorter window the room is 0, not negative.
        const int room = std::max(length - 4, 0);
        // Halves round up: a width of 401 leaves 397, half of it is 198.5, and the first part gets
        // 199. At place 0.999 in 1000, 995.004 becomes 995 and the second part keeps 1.
        const int first = std::min(static_cast<int>(std::floor(static_cast<double>(c.place) * room + 0.5)), room);
        auto* root = run.Window().GetRoot()->AsSplitter();
        const Rect32 a = root->GetPart(0)->GetRect();
        const Rect32 b = root->GetPart(1)->GetRect();
        EXPECT_EQ(c.orient ? a.height : a.width, first) << c.place << ' ' << length;
        EXPECT_EQ(c.orient ? b.top : b.left, first + 4);
        // In the case of height 3 the second part starts at 4, below the window, and its height is
        // held at 0.
        EXPECT_EQ(c.orient ? b.height : b.width, std::max(length - first - 4, 0));
        EXPECT_EQ(c.orient ? a.width : a.height, c.orient ? c.width : c.height);
        // When the handle takes the whole length neither part has room, and only the model's
        // numbers are checked.
        if (length > 4)
            expectQtMatchesModel(run);
    }
}

TEST(WorkspaceLayout, HiddenPartsYieldTheirRoom)
{
    // Both ways of being empty: one empty frame beside A, and a splitter beside B whose two frames
    // are empty, so the splitter itself has to give up its room.
    const PropList tree = splitOf(false, 0.3f, splitOf(true, 0.5f, frameOf({}), frameOf({"A"})),
                                  splitOf(true, 0.5f, frameOf({"B"}), splitOf(false, 0.5f, frameOf({}), frameOf({}))));
    ScriptRun run("window 504 300\ntype A\ntype B\nload " + layoutFile(tree) + "\nprint\n");
    ASSERT_EQ(run.Status(), 0) << run.Err();
    // Of 504 the outer handle takes 4, and 0.3 of 500 is 150. A and B then get the full height of
    // 300 and their inner splitters show no handle, but the stored places stay at 0.5.
    EXPECT_NE(run.Out().find("split - h 0.3000 0 0 504 300\nsplit 1 v 0.5000 0 0 150 300\nproxy 11\nframe 12 0 0 150 300 1 A:1\n"
                             "split 2 v 0.5000 154 0 350 300\nframe 21 154 0 350 300 2 B:2\nsplit 22 h 0.5000 0 0 0 0\n"
                             "proxy 221\nproxy 222\n"),
              std::string::npos)
        << run.Out();
    expectQtMatchesModel(run);
}

TEST(WorkspaceLayout, DragsSetThePlaceAndResizesKeepIt)
{
    const PropList tree = splitOf(false, 0.5f, frameOf({"A"}), splitOf(true, 0.25f, frameOf({"B"}), frameOf({"C"})));
    // The inner handle starts at 75, a quarter of 300. Adding 2147483647 to that does not fit into
    // 32 bits, so a drag this long has to stop at the end instead of wrapping round.
    ScriptRun run("window 404 304\ntype A\ntype B\ntype C\nload " + layoutFile(tree) +
                  "\ndrag - 50\ndrag 2 2147483647\ndrag 2 -2147483648\nprint\nresize 604 204\nprint\n");
    ASSERT_EQ(run.Status(), 0) << run.Err();
    // 200 + 50 of 400; the inner handle goes to the bottom and back to the top.
    EXPECT_NE(run.Out().find("split - h 0.6250 0 0 404 304\nframe 1 0 0 250 304 1 A:1\nsplit 2 v 0.0000 254 0 150 304\n"
                             "frame 21 254 0 150 0 2 B:2\nframe 22 254 4 150 300 3 C:3\n"),
              std::string::npos)
        << run.Out();
    // The place is kept, not the pixels: 0.625 of the new room of 600 is 375, and the second part
    // starts 4 further on.
    EXPECT_NE(run.Out().find("split - h 0.6250 0 0 604 204\nframe 1 0 0 375 204 1 A:1\nsplit 2 v 0.0000 379 0 225 204\n"),
              std::string::npos)
        << run.Out();
    expectQtMatchesModel(run);
}

TEST(WorkspaceLayout, AMaximisedFrameFillsTheAreaUntilToggledOrEmptied)
{
    const PropList tree = splitOf(false, 0.5f, frameOf({"A"}), splitOf(true, 0.5f, frameOf({"B"}), frameOf({"C"})));
    // L is created last and so becomes panel 4, the one that "snap" makes 20 wide. The maximised
    // frame therefore gets 384 of the 404 pixels, beside the static edge and not over it.
    ScriptRun run("window 404 304\ntype A\ntype B\ntype C\ntype L border\nload " + layoutFile(tree) +
                  "\nstatic L 2\nsnap 4 20 0\nmaximize 2\nprint\n");
    ASSERT_EQ(run.Status(), 0) << run.Err();
    EXPECT_NE(run.Out().find("split - h 0.5000 0 0 0 0\nframe 1 0 0 0 0 1 A:1\nsplit 2 v 0.5000 0 0 0 0\n"
                             "frame 21 20 0 384 304 2 B:2\nframe 22 0 0 0 0 3 C:3\n"),
              std::string::npos)
        << run.Out();
    // The panels in the other frames are told that they are no longer shown.
    EXPECT_NE(run.Out().find("shown 1 0\nshown 3 0\n"), std::string::npos) << run.Out();
    expectQtMatchesModel(run);
    WorkspaceFrameBase* frame = run.GetWorkspace().FindTabPanel(2)->GetFrame();
    // The answer is the state after the call: false for restored, true for maximised again.
    EXPECT_FALSE(WorkspaceUtils::ToggleThisFrameMaximizationState(&run.GetWorkspace(), frame));
    expectQtMatchesModel(run);
    EXPECT_TRUE(WorkspaceUtils::ToggleThisFrameMaximizationState(&run.GetWorkspace(), frame));
    // A static frame cannot be maximised, and asking for it leaves the other frame as it was.
    EXPECT_FALSE(WorkspaceUtils::ToggleThisFrameMaximizationState(&run.GetWorkspace(), run.Window().GetStaticFrame(1)));
    // Closing its only tab empties the maximised frame, which ends the maximised state. The frame
    // pointer is not used after this.
    WorkspaceUtils::CloseTab(&run.GetWorkspace(), run.GetWorkspace().FindTabPanel(2));
    EXPECT_EQ(run.Window().GetMaximizedFrame(), nullptr);
    // The area is 384 wide from x 20. Less the handle that is 380, so each half gets 190 and the
    // second starts at 20 + 190 + 4 = 214.
    EXPECT_EQ(qRect(run.Window().GetRoot()->AsSplitter()->GetPart(1)->GetRect()), QRect(214, 0, 190, 304));
    expectQtMatchesModel(run);
}

}
}
