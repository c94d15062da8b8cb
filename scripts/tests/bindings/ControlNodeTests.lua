-- Node methods of control userdata: the node tree, numbering, flags, geometry and the sub-view binding.
local Check = require "tests.Check"
local Waiting = require "tests.Waiting"
require "vellam.RectF32"
require "vellam.PointF32"
local qc = require "qellua.qelcontrols"

-- A sub view with children named a, b, c... in order.
local function parentOf(...)
  local parent = qc.NewSubView()
  for _, id in ipairs{...} do
    local child = qc.NewSubView()
    child:UI_SetNodeID(id)
    parent:ChildPushBack(child)
  end
  return parent
end

local function order(parent)
  local ids = {}
  for i = 1, parent:ChildSize() do
    ids[i] = parent:ChildGet(i):UI_GetNodeID()
  end
  return table.concat(ids, " ")
end

local tests = {}

tests[#tests + 1] = {
  name = "ChildGet takes positions from 1 and gives nothing outside them",
  cases = {
    {name = "first", index = 1, id = "a"},
    {name = "last", index = 3, id = "c"},
    {name = "zero", index = 0},
    {name = "past the end", index = 4},
    {name = "negative", index = -1},
    {name = "not a number", index = 0 / 0},
    {name = "huge", index = 1e300},
    {name = "fraction truncated", index = 2.9, id = "b"},
  },
  run = function(case)
    local child = {parentOf("a", "b", "c"):ChildGet(case.index)}
    Check.equal(#child, case.id and 1 or 0)
    if case.id then
      Check.equal(child[1]:UI_GetNodeID(), case.id)
    end
  end,
}

tests[#tests + 1] = {
  name = "reordering children",
  cases = {
    {name = "SetViewIndex counts from 0", act = function(p) p:ChildGet(3):SetViewIndex(0) end, order = "c a b"},
    {name = "to the front", act = function(p) p:ChildGet(1):SetViewIndexToFront() end, order = "b c a"},
    {name = "front stays front", act = function(p) p:ChildGet(3):SetViewIndexToFront() end, order = "a b c"},
    {name = "to the back", act = function(p) p:ChildGet(2):SetViewIndexToBack() end, order = "b a c"},
    {name = "back stays back", act = function(p) p:ChildGet(1):SetViewIndexToBack() end, order = "a b c"},
    {name = "swap from 0", act = function(p) p:ChildSwapOrder(0, 2) end, order = "c b a"},
    {name = "move from 0", act = function(p) p:ChildMove(0, 2) end, order = "b c a"},
    {name = "outside changes nothing", act = function(p) p:ChildMove(-1, 7) p:ChildSwapOrder(0, 3) end,
     order = "a b c"},
    {name = "remove", act = function(p) p:ChildRemove(p:ChildGet(2)) end, order = "a c"},
    {name = "delete all", act = function(p) p:DeleteChildren() end, order = ""},
  },
  run = function(case)
    local parent = parentOf("a", "b", "c")
    case.act(parent)
    Check.equal(order(parent), case.order)
  end,
}

tests[#tests + 1] = {
  name = "UI_GetIndex counts from 1; a node without parent is 0 and its moves do nothing",
  run = function()
    local parent = parentOf("a", "b")
    Check.equal(parent:ChildGet(1):UI_GetIndex(), 1)
    Check.equal(parent:ChildGet(2):UI_GetIndex(), 2)
    Check.equal(parent:UI_GetIndex(), 0)
    parent:SetViewIndex(1)
    parent:SetViewIndexToFront()
    parent:SetViewIndexToBack()
    Check.equal(select("#", parent:UI_GetParentNode()), 0)
    Check.equal(parent:ChildGet(2):UI_GetParentNode():UI_GetNodeID(), "")
  end,
}

tests[#tests + 1] = {
  name = "GetDescendentByID searches depth first and never answers with the node itself",
  run = function()
    local root = parentOf("x", "target")
    root:UI_SetNodeID("target")
    local deep = qc.NewSubView()
    deep:UI_SetNodeID("target")
    deep:UI_SetToolTip("the deep one")
    root:ChildGet(1):ChildPushBack(deep)
    Check.equal(root:GetDescendentByID("target"):UI_GetToolTip(), "the deep one")
    Check.equal(deep:UI_GetRootNode():UI_GetNodeID(), "target")
    Check.equal(select("#", root:GetDescendentByID("TARGET")), 0)
    Check.equal(select("#", deep:GetDescendentByID("target")), 0)
  end,
}

tests[#tests + 1] = {
  name = "truth arguments: absent takes the default, nil is false",
  cases = {
    {name = "shown without argument", set = "UI_Show", get = "UI_IsShown", args = {}, want = true},
    {name = "shown with nil", set = "UI_Show", get = "UI_IsShown", args = {nil}, n = 1, want = false},
    {name = "enabled without argument", set = "UI_SetEnabled", get = "UI_IsEnabled", args = {}, want = true},
    {name = "enabled with false", set = "UI_SetEnabled", get = "UI_IsEnabled", args = {false}, want = false},
    {name = "clip without argument", set = "UI_SetClipToSelfEnabled", get = "UI_GetClipToSelfEnabled", args = {},
     want = false},
    {name = "clip with 0", set = "UI_SetClipToSelfEnabled", get = "UI_GetClipToSelfEnabled", args = {0},
     want = true},
    {name = "tool tip bounds", set = "UI_SetToolTipAvoidsBounds", get = "UI_GetToolTipAvoidsBounds", args = {},
     want = true},
    {name = "lays out children", set = "SetLayoutsChildren", get = "GetLayoutsChildren", args = {}, want = true},
    {name = "control enabled", set = "SetEnabled", get = "GetEnabled", args = {}, want = true, control = true},
    {name = "control disabled", set = "SetEnabled", get = "GetEnabled", args = {nil}, n = 1, want = false,
     control = true},
    {name = "focus drawing", set = "SetSuppressFocusDrawing", get = "GetSuppressFocusDrawing", args = {},
     want = true, control = true},
  },
  run = function(case)
    local node = case.control and qc.NewCheckbox() or qc.NewSubView()
    -- start from the opposite state
    node[case.set](node, not case.want)
    node[case.set](node, unpack(case.args, 1, case.n or #case.args))
    Check.equal(node[case.get](node), case.want)
  end,
}

tests[#tests + 1] = {
  name = "the layout binding keeps the low 8 bits of the number",
  cases = {
    {value = 5, want = 5},
    {value = 0x1ff, want = 0xff},
    {value = 6.7, want = 6},
    {value = 0 / 0, want = 0},
  },
  run = function(case)
    local view = qc.NewSubView()
    view:SetLayoutBinding(case.value)
    Check.equal(view:GetLayoutBinding(), case.want)
  end,
}

tests[#tests + 1] = {
  name = "geometry crosses as rectangles and points",
  run = function()
    local parent, child = qc.NewSubView(), qc.NewSubView()
    parent:UI_SetLocalRectF{left = 10, top = 20, width = 300, height = 200}
    parent:ChildPushBack(child)
    child:UI_SetLocalRectF{left = 5, top = 6, width = 50, height = 60}
    local frame = child:UI_GetLocalRectF(true)
    Check.same({frame.left, frame.top, frame.width, frame.height}, {5, 6, 50, 60})
    local bounds = child:UI_GetLocalRectF()
    Check.same({bounds.left, bounds.top}, {0, 0})
    local point = child:UI_LocalToGlobalPointF{x = 1, y = 2}
    Check.same({point.x, point.y}, {6, 8})
    local back = child:UI_GlobalToLocalRectF{left = 6, top = 8, width = 1, height = 1}
    Check.same({back.left, back.top, back.width, back.height}, {1, 2, 1, 1})
    child:UI_Invalidate{left = 0.5, top = 0.5, width = 1, height = 1}
    child:UI_Invalidate()
    -- method calls count their arguments after self
    Check.fails(function() child:UI_SetLocalRectF() end, "bad argument #1 to 'UI_SetLocalRectF'")
  end,
}

tests[#tests + 1] = {
  name = "texts and argument checks",
  run = function()
    local node = qc.NewStaticText()
    node:UI_SetToolTip("tip ✓")
    Check.equal(node:UI_GetToolTip(), "tip ✓")
    node:SetLabelText("label ✓")
    Check.equal(node:GetLabelText(), "label ✓")
    node:UI_SetNodeID("id\0with zero")
    Check.equal(node:UI_GetNodeID(), "id\0with zero")
    Check.fails(function() node:UI_InstallTimer(1, 5) end, "bad argument #2 to 'UI_InstallTimer' (function expected")
    Check.fails(function() node:UI_GainKeyboardFocus() end, "bad argument #1 to 'UI_GainKeyboardFocus'")
    Check.equal(type(node:UI_IsMouseOver()), "boolean")
    Check.equal(type(node:UI_HasKeyboardFocus()), "boolean")
    node:UI_UpdateNow()
    node:UI_SetDrawCachePolicy("NEVER")
    node:SetThemeName("dark")
  end,
}

tests[#tests + 1] = {
  name = "a recommended size is a point",
  run = function()
    local size = qc.NewCheckbox():UI_GetRecommendedSize()
    Check.equal(type(size.x), "number")
    Check.equal(type(size.y), "number")
  end,
}

tests[#tests + 1] = {
  name = "a mouse event handed to a node reaches its mouse function",
  run = function()
    local MouseEvent = require "qelui.MouseEvent"
    local view = qc.NewSubView()
    local seen = {}
    view:BindQelOperation("uiMouseEvent", function(event)
      seen[#seen + 1] = event.action .. " " .. event.position.x .. " " .. event.position.y
      return true
    end)
    view:UI_DoMouseEvent(view, MouseEvent.new{action = MouseEvent.kMouseAction_Up, position = {x = 3, y = 4},
      button = MouseEvent.kMouseButton_Left, clickCount = 1})
    view:UI_DoMouseEvent(view, nil)
    Check.equal(select("#", view:UI_DoMouseEvent(view, MouseEvent.new{})), 0)
    Check.same(seen, {"1 3 4", "0 0 0"})
  end,
}

tests[#tests + 1] = {
  name = "the drawing supplier is borrowed by a supplier userdata",
  run = function()
    local supplier = qc.NewSubView():UI_GetDrawSupplier()
    Check.equal(getmetatable(supplier), debug.getregistry()["qellua.vellam.qelSupplierInterface"])
  end,
}

tests[#tests + 1] = {
  name = "a sub view draws a child into a script's drawing context, and nothing into a dead one",
  run = function()
    local root = Driver.newWindow(100, 80)
    local parent, child = qc.NewSubView(), qc.NewSubView()
    root:ChildPushBack(parent)
    parent:UI_SetLocalRectF{left = 0, top = 0, width = 100, height = 80}
    child:UI_SetLocalRectF{left = 0, top = 0, width = 10, height = 10}
    local drawn, kept = 0, nil
    child:BindQelOperation("uiDraw", function() drawn = drawn + 1 end)
    parent:BindQelOperation("uiDraw", function(context)
      kept = context
      parent:UI_DispatchDrawToChild(child, context)
    end)
    parent:UI_Invalidate()
    Check.isTrue(Waiting.on(function() return drawn > 0 end), "drawn through the parent")
    local before = drawn
    parent:UI_DispatchDrawToChild(child, kept)
    Check.equal(drawn, before)
    Check.fails(function() parent:UI_DispatchDrawToChild(child, {}) end, "bad argument #2 to 'UI_DispatchDrawToChild'")
  end,
}

return tests
