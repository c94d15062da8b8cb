-- List boxes, section, splitter, arrangement and overlay views from scripts, with clicks, drags and keys given as a
-- user gives them.
local Check = require "tests.Check"
local qc = require "qellua.qelcontrols"
local RectF32 = require "vellam.RectF32"

local kCtrl, kShift = 4, 1
local kRowHeight = 18

local function place(parent, control, left, top, width, height)
  parent:ChildPushBack(control)
  control:UI_SetLocalRectF(RectF32.new(left, top, width, height))
  return control
end

-- A list box of the texts in a new window.
local function listBox(...)
  local root = Driver.newWindow(200, 200)
  local list = place(root, qc.NewListBox(), 10, 10, 120, 120)
  for _, text in ipairs{...} do
    list:AppendItem(text)
  end
  Driver.pump()
  return list, root
end

local function clickRow(list, row, mods, x)
  Driver.click(list, x or 60, (row - 1) * kRowHeight + kRowHeight / 2, mods or 0)
end

local function labels(list)
  local texts = {}
  for i = 1, list:CountItems() do
    texts[i] = list:GetItem(i):GetItemLabel():GetLabelText()
  end
  return table.concat(texts, " ")
end

-- A side-by-side splitter 206 wide in a new window: with its 6 wide bar the panes share 200, so a bar dragged
-- 100 further along proposes a fraction 0.5 higher.
local function splitter(fraction)
  local root = Driver.newWindow(260, 120)
  local view = place(root, qc.NewSplitterView(), 0, 0, 206, 100)
  view:SetSplitPercentage(fraction)
  Driver.pump()
  return view, root
end

-- Presses the bar, moves it by dx and, unless told to hold, lets go (through the window, which stays when the
-- splitter goes during the drag).
local function dragBar(view, dx, hold)
  local x = view:GetSplitPercentage() * 200 + 3
  local window = view:UI_GetRootNode()
  Driver.press(view, x, 50)
  Driver.move(view, x + dx, 50)
  if not hold then
    Driver.release(window, x + dx, 50)
  end
end

local function section(root)
  local view = place(root or Driver.newWindow(200, 200), qc.NewSectionView(), 0, 0, 150, 100)
  Driver.pump()
  return view
end

local function clickHeader(view)
  Driver.click(view, 60, 10)
end

-- The view's frame in its parent as {left, top, width, height}.
local function frameOf(view)
  local frame = view:UI_GetLocalRectF(true)
  return {frame.left, frame.top, frame.width, frame.height}
end

local function countResults(...)
  return select("#", ...)
end

local function collectTwice()
  collectgarbage()
  collectgarbage()
end

local tests = {}

tests[#tests + 1] = {
  name = "list items are inserted and found by their index from 1",
  cases = {
    {name = "before the first", index = 1, labels = "z a b c"},
    {name = "in the middle", index = 3, labels = "a b z c"},
    {name = "past the end appends", index = 9, labels = "a b c z"},
    {name = "0 names no item and appends", index = 0, labels = "a b c z"},
  },
  run = function(case)
    local list = listBox("a", "b", "c")
    list:InsertItem(case.index, "z")
    Check.equal(list:CountItems(), 4)
    Check.equal(labels(list), case.labels)
    Check.equal(getmetatable(list:GetItem(1)), debug.getregistry().qelUI_ListBoxItem)
    for _, missing in ipairs{0, -1, 5, 0 / 0} do
      Check.equal(countResults(list:GetItem(missing)), 0, "item " .. tostring(missing))
    end
  end,
}

tests[#tests + 1] = {
  name = "SelectItem replaces and tells unless a flag is false; GetSelectedItems agrees",
  cases = {
    {name = "defaults", select = {2}, selected = {2}, told = 1},
    {name = "not telling", select = {2, true, false}, selected = {2}, told = 0},
    {name = "nil flags count as true", select = {3, nil, nil, n = 3}, selected = {3}, told = 1},
    {name = "other values count as true", select = {2, 0, "no"}, selected = {2}, told = 1},
    {name = "one selection only replaces anyway", select = {3, false, true}, selected = {3}, told = 1},
    {name = "no such item", select = {4}, selected = {}, told = 0},
    {name = "index 0", select = {0}, selected = {}, told = 0},
  },
  run = function(case)
    local list = listBox("a", "b", "c")
    list:SelectItem(1, true, false)
    local told = 0
    list:SetItemSelectedCallback(function(...)
      Check.equal(select("#", ...), 0, "no arguments")
      told = told + 1
    end)
    list:SelectItem(unpack(case.select, 1, case.select.n or #case.select))
    Check.equal(told, case.told)
    local expected = #case.selected > 0 and case.selected or {1}
    Check.same(list:GetSelectedItems(), expected)
    list:DeselectAllItems()
    Check.same(list:GetSelectedItems(), {}, "nothing selected is an empty table")
    Check.equal(told, case.told, "deselecting all tells nothing")
  end,
}

tests[#tests + 1] = {
  name = "checkbox states are truncated to an integer; every state but 0 reads as checked",
  cases = {
    {state = 1.7, checked = true},
    {state = 0.9, checked = false},
    {state = -3, checked = true},
    {state = 2, checked = true},
    {state = 0, checked = false},
  },
  run = function(case)
    local list = listBox("a", "b")
    list:SetCheckboxState(2, 1)
    list:SetCheckboxState(2, case.state)
    Check.equal(list:GetCheckboxState(2), case.checked)
    Check.equal(list:GetCheckboxState(1), false)
    Check.equal(list:GetCheckboxState(7), false, "no such item")
  end,
}

tests[#tests + 1] = {
  name = "list box flags read back through their getters",
  run = function()
    local list = listBox("a")
    Check.equal(list:GetShowCheckbox(), false)
    list:SetShowCheckbox(1)
    Check.equal(list:GetShowCheckbox(), true)
    list:SetShowCheckbox()
    Check.equal(list:GetShowCheckbox(), false, "absent is false")
    list:SetDisplaysDivider(true)
    Check.equal(list:GetDisplaysDivider(), true)
    list:SetDisplaysDivider()
    Check.equal(list:GetDisplaysDivider(), false)
    Check.fails(function() list:SetRowHeight("tall") end, "bad argument #1 to 'SetRowHeight'")
    Check.fails(function() list:InsertItem(1) end, "bad argument #2 to 'InsertItem'")
  end,
}

tests[#tests + 1] = {
  name = "clicks with Ctrl and Shift call the item-selected function and GetSelectedItems agrees",
  run = function()
    local list = listBox("a", "b", "c", "d", "e")
    local seen = {}
    list:SetItemSelectedCallback(function() seen[#seen + 1] = list:GetSelectedItems() end)
    clickRow(list, 2)
    clickRow(list, 4, kCtrl)
    clickRow(list, 1, kShift)
    Check.same(seen, {{2}, {4}, {1}})
    clickRow(list, 1, kCtrl)
    Check.equal(#seen, 3, "the last selected item stays, and nothing is told")
    list:SetSupportNoneSelected(true)
    clickRow(list, 1, kCtrl)
    Check.same(seen, {{2}, {4}, {1}, {}})
    Check.same(list:GetSelectedItems(), {})
  end,
}

tests[#tests + 1] = {
  name = "a click on an item's checkbox calls the item's function, which reads the new state",
  run = function()
    local list = listBox("a", "b")
    list:SetShowCheckbox(true)
    local item = list:GetItem(2)
    local states = {}
    item:SetRequestCheckboxNotify(function(...)
      Check.equal(select("#", ...), 0, "no arguments")
      states[#states + 1] = list:GetCheckboxState(2)
    end)
    clickRow(list, 2, 0, 5)
    clickRow(list, 2, 0, 5)
    Check.same(states, {true, false})
    Check.equal(item:IsSelected(), false, "a checkbox click does not select")
  end,
}

tests[#tests + 1] = {
  name = "a split direction of 0 is side by side, any other stacked",
  cases = {
    {direction = 0, read = 0},
    {direction = 0.0, read = 0},
    {direction = -0.0, read = 0},
    {direction = 1, read = 1},
    {direction = 2, read = 1},
    {direction = 0.5, read = 1},
    {direction = -1, read = 1},
  },
  run = function(case)
    local view = qc.NewSplitterView()
    view:SetSplitDirection(1 - case.read)
    view:SetSplitDirection(case.direction)
    Check.equal(view:GetSplitDirection(), case.read)
  end,
}

tests[#tests + 1] = {
  name = "splitter panes and fraction",
  run = function()
    local view, root = splitter(0.25)
    Check.equal(view:GetSplitPercentage(), 0.25)
    local left, right = qc.NewSubView(), qc.NewSubView()
    view:SetTopLeftView(left)
    view:SetBottomRightView(right)
    Driver.pump()
    Check.same(frameOf(left), {0, 0, 50, 100})
    Check.same(frameOf(right), {56, 0, 150, 100})
    view:SetSplitDirection(1)
    Check.same(frameOf(left), {0, 0, 206, 24})
    Check.fails(function() view:SetTopLeftView(42) end, "Bad user data")
    Check.fails(function() view:SetSplitPercentage() end, "bad argument #1 to 'SetSplitPercentage'")
    Check.equal(root:ChildSize(), 1)
  end,
}

tests[#tests + 1] = {
  name = "a bar drag proposes its fraction to the validation function, which only a number overrides",
  cases = {
    {name = "a string", answer = function() return "no" end, fraction = 0.75},
    {name = "a numeric string", answer = function() return "0.5" end, fraction = 0.75},
    {name = "nothing", answer = function() end, fraction = 0.75},
    {name = "an error", answer = function() error("refused") end, fraction = 0.75},
    {name = "0.5", answer = function() return 0.5 end, fraction = 0.5},
  },
  run = function(case)
    local view = splitter(0.25)
    local proposed = {}
    view:SetSplitValidationFunction(function(value, ...)
      Check.equal(select("#", ...), 0)
      proposed[#proposed + 1] = value
      return case.answer()
    end)
    dragBar(view, 100)
    Check.same(proposed, {0.75})
    Check.equal(view:GetSplitPercentage(), case.fraction)
  end,
}

tests[#tests + 1] = {
  name = "Escape during a bar drag puts back the fraction it began with",
  run = function()
    local view = splitter(0.25)
    view:SetSplitValidationFunction(function() return 0.5 end)
    dragBar(view, 100, true)
    Check.equal(view:GetSplitPercentage(), 0.5, "taken while dragging")
    Check.isTrue(Driver.key("Escape"))
    Check.equal(view:GetSplitPercentage(), 0.25)
    Driver.release(view, 153, 50)
    Check.equal(view:GetSplitPercentage(), 0.25)
  end,
}

tests[#tests + 1] = {
  name = "section view methods",
  run = function()
    local view = section()
    Check.equal(view:GetOpened(), true)
    view:SetOpened(false)
    Check.equal(view:GetOpened(), false)
    view:SetOpened()
    Check.equal(view:GetOpened(), true, "absent is true")
    view:SetOpened(nil)
    Check.equal(view:GetOpened(), false, "nil is false")
    view:SetHeaderHeight(24.5)
    Check.equal(view:GetHeaderHeight(), 24.5)
    Check.equal(getmetatable(view:GetContentView()), debug.getregistry().qelSubView)
    Check.equal(countResults(view:GetCustomLabelView()), 0, "no custom label view until shown")
    Check.equal(view:IsCustomLabelViewShown(), false)
    view:SetShowCustomLabelView()
    Check.equal(view:IsCustomLabelViewShown(), true)
    Check.equal(getmetatable(view:GetCustomLabelView()), debug.getregistry().qelSubView)
    view:SetShowCustomLabelView(false)
    Check.equal(view:IsCustomLabelViewShown(), false)
    view:SetDrawGradientHeader({})
    Check.equal(countResults(view:GetDrawGradientHeader()), 0)
    view:SetDrawPolicy(0x1FF)
    Check.fails(function() view.SetLabel(qc.NewSubView(), "x") end, "InvalidTypeConversion")
    Check.fails(function() view:SetLabel() end, "bad argument #1 to 'SetLabel'")
  end,
}

tests[#tests + 1] = {
  name = "AddOpenedStateChangedCallback gives nothing for a self that is no section",
  cases = {
    {name = "another control", self = function() return qc.NewSubView() end},
    {name = "not a control", self = function() return 42 end},
    {name = "a released section", self = function() local s = qc.NewSectionView() s:Release() return s end},
  },
  run = function(case)
    local add = qc.NewSectionView().AddOpenedStateChangedCallback
    Check.equal(countResults(add(case.self(), function() end)), 0)
    Check.fails(function() add(qc.NewSectionView()) end, "(function expected, got no value)")
  end,
}

tests[#tests + 1] = {
  name = "a header click calls every opened-state function with a new userdata of the section",
  run = function()
    local view = section()
    view:UI_SetNodeID("section")
    local calls = {}
    for i = 1, 2 do
      view:AddOpenedStateChangedCallback(function(changed, ...)
        Check.equal(select("#", ...), 0)
        Check.isTrue(changed ~= view, "a userdata of its own")
        Check.equal(getmetatable(changed), getmetatable(view))
        calls[#calls + 1] = {i, changed:UI_GetNodeID(), changed:GetOpened()}
      end)
    end
    clickHeader(view)
    clickHeader(view)
    Check.same(calls, {{1, "section", false}, {2, "section", false}, {1, "section", true}, {2, "section", true}})
  end,
}

tests[#tests + 1] = {
  name = "UI_LayoutChildren stacks the arrangement's shown children again",
  run = function()
    local root = Driver.newWindow(200, 200)
    local arrangement = place(root, qc.NewArrangementView(), 0, 0, 100, 150)
    local first = place(arrangement, qc.NewSubView(), 30, 70, 10, 20)
    local hidden = place(arrangement, qc.NewSubView(), 0, 0, 10, 5)
    hidden:UI_Show(false)
    local last = place(arrangement, qc.NewSubView(), 5, 5, 10, 30)
    arrangement:UI_LayoutChildren()
    Check.same(frameOf(first), {0, 0, 100, 20})
    Check.same(frameOf(last), {0, 20, 100, 30})
  end,
}

tests[#tests + 1] = {
  name = "clicks pass through an overlay to the view below it; the overlay's children are hit",
  run = function()
    local root = Driver.newWindow(200, 200)
    local below = place(root, qc.NewSubView(), 0, 0, 200, 200)
    local overlay = place(root, qc.NewOverlaySubView(), 0, 0, 200, 200)
    local child = place(overlay, qc.NewSubView(), 100, 100, 50, 50)
    Driver.pump()
    local log = {}
    local function record(name)
      return function(event)
        if event.action == 0 then log[#log + 1] = name end
        return true
      end
    end
    below:BindQelOperation("uiMouseEvent", record("below"))
    overlay:BindQelOperation("uiMouseEvent", record("overlay"))
    child:BindQelOperation("uiMouseEvent", record("child"))
    Driver.click(overlay, 20, 20)
    Driver.click(overlay, 120, 120)
    Check.same(log, {"below", "child"})
  end,
}

tests[#tests + 1] = {
  name = "an overlay draws its children into a drawing context it is given",
  run = function()
    local root = Driver.newWindow(100, 100)
    local overlay = place(root, qc.NewOverlaySubView(), 0, 0, 100, 100)
    local children = {}
    local drawn = {0, 0}
    for i = 1, 2 do
      children[i] = place(overlay, qc.NewSubView(), 10 * i, 10, 10, 10)
      children[i]:BindQelOperation("uiDraw", function() drawn[i] = drawn[i] + 1 end)
    end
    local kept
    overlay:BindQelOperation("uiDraw", function(context)
      kept = context
      overlay:DispatchDrawToChildren(context)
      return true
    end)
    Check.isTrue(Driver.grab(os.tmpname() .. ".png", root))
    Check.isTrue(drawn[1] > 0 and drawn[1] == drawn[2], "each child drawn once per draw")
    local before = drawn[1]
    overlay:DispatchDrawToChildren(kept)
    Check.equal(drawn[1], before, "a dead context draws nothing")
    Check.fails(function() overlay:DispatchDrawToChildren({}) end, "qellua.qelVellam expected")
  end,
}

-- Each control with a way to install its function and to make the control call it.
local callbackCases = {
  {
    name = "list box",
    make = function() return listBox("a", "b") end,
    install = function(list, f) list:SetItemSelectedCallback(f) end,
    trigger = function(list) list:SelectItem(list:GetSelectedItems()[1] == 1 and 2 or 1) end,
  },
  {
    name = "list item",
    make = function()
      local list = listBox("a")
      list:SetShowCheckbox(true)
      return list
    end,
    install = function(list, f) list:GetItem(1):SetRequestCheckboxNotify(f) end,
    trigger = function(list) clickRow(list, 1, 0, 5) end,
  },
  {
    name = "section",
    make = function() return section() end,
    install = function(view, f) view:AddOpenedStateChangedCallback(f) end,
    trigger = function(view) view:SetOpened(not view:GetOpened()) end,
  },
  {
    name = "splitter",
    make = function() return splitter(0.25) end,
    install = function(view, f) view:SetSplitValidationFunction(f) end,
    trigger = function(view) dragBar(view, view:GetSplitPercentage() < 0.5 and 20 or -20) end,
  },
}

tests[#tests + 1] = {
  name = "script functions run on the main state, also when a finished coroutine installed them",
  cases = callbackCases,
  run = function(case)
    local control = case.make()
    local threads = {}
    local installer = coroutine.create(function()
      case.install(control, function() threads[#threads + 1] = coroutine.running() or "main" end)
    end)
    Check.isTrue(coroutine.resume(installer))
    installer = nil
    collectTwice()
    case.trigger(control)
    case.trigger(control)
    Check.same(threads, {"main", "main"})
  end,
}

tests[#tests + 1] = {
  name = "a replaced function, or one whose control has gone, is let go",
  cases = callbackCases,
  run = function(case)
    local weak = setmetatable({}, {__mode = "k"})
    local control = case.make()
    local function installWeakly()
      local f = function() end
      weak[f] = true
      case.install(control, f)
    end
    installWeakly()
    if case.name == "section" then
      control:UI_GetParentNode():ChildRemove(control)
      control = nil
    else
      case.install(control, function() end)
    end
    collectTwice()
    Check.equal(next(weak), nil)
  end,
}

-- Each control with a function that removes the control from its window and lets go of it, and the input that
-- makes the control call it.
tests[#tests + 1] = {
  name = "a function that drops its own control",
  cases = {
    {name = "list box", make = function() return listBox("a", "b") end,
     install = function(list, f) list:SetItemSelectedCallback(f) end, act = function(list) clickRow(list, 2) end},
    {name = "list item", make = callbackCases[2].make, install = callbackCases[2].install,
     act = callbackCases[2].trigger},
    {name = "section", make = function() return section() end,
     install = function(view, f) view:AddOpenedStateChangedCallback(f) end, act = clickHeader},
    {name = "splitter", make = function() return splitter(0.25) end,
     install = function(view, f) view:SetSplitValidationFunction(f) end, act = function(view) dragBar(view, 50) end},
  },
  run = function(case)
    local control, root = case.make()
    root = root or control:UI_GetParentNode()
    local called = 0
    case.install(control, function()
      called = called + 1
      root:DeleteChildren()
      control:Release()
      collectTwice()
    end)
    case.act(control)
    Driver.pump()
    Check.isTrue(called >= 1)
    Check.equal(root:ChildSize(), 0)
  end,
}

return tests
