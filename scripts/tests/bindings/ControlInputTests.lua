-- Controls driven by window input as a user gives it: drags of sliders and scroll bars, tab clicks reaching the
-- tab well's function, and script functions that take down the control they are called for.
local Check = require "tests.Check"
local qc = require "qellua.qelcontrols"
local RectF32 = require "vellam.RectF32"

-- A window holding the control at (10, 10) with the size.
local function place(control, width, height)
  local root = Driver.newWindow(320, 120)
  root:ChildPushBack(control)
  control:UI_SetLocalRectF(RectF32.new(10, 10, width, height))
  Driver.pump()
  return root
end

-- The interactive change messages the control tells, as a string of their numbers.
local function messagesOf(control)
  local log = {}
  control:NotifyWhenChangedInteractively(function(message) log[#log + 1] = message.changeMessage end)
  return function() return table.concat(log) end
end

-- A begin, one or more continues, then the end given.
local function checkDrag(messages, last)
  Check.isTrue(messages:match("^01+" .. last .. "$"), "messages " .. messages)
end

-- A horizontal slider 200 wide over 0 to 100, at 20.
local function slider()
  local s = qc.NewSlider(qc.SliderDirection_X_POINTER_DOWN)
  s:SetExtent(0, 100)
  s:SetNumericValue(20)
  return s
end

-- A horizontal scroll bar 200 wide over 0 to 100 showing 0 to 10: arrows of 15, the thumb from 15 to 32.
local function scrollBar()
  local bar = qc.NewScrollBar(qc.ScrollBarFlag_Scroll_X)
  bar:SetExtent(0, 100)
  bar:SetNumericValuePair(0, 10)
  return bar
end

local tests = {}

tests[#tests + 1] = {
  name = "drags tell begin, continue... and finish, or cancel on Escape with the value put back",
  cases = {
    {name = "slider", make = slider, size = {200, 20}, from = {5, 10}, path = {{55, 10}, {105, 10}, {195, 12}},
     value = function(c) return c:GetNumericValue() end, start = 20, finish = 100},
    {name = "scroll bar", make = scrollBar, size = {200, 15}, from = {20, 7}, path = {{60, 7}, {100, 8}},
     value = function(c) return (c:GetNumericValuePair()) end, start = 0},
  },
  run = function(case)
    for _, escape in ipairs{false, true} do
      local control = case.make()
      place(control, case.size[1], case.size[2])
      local messages = messagesOf(control)
      Driver.press(control, case.from[1], case.from[2])
      for _, point in ipairs(case.path) do
        Driver.move(control, point[1], point[2])
      end
      Check.isTrue(case.value(control) ~= case.start, "moved")
      if escape then
        Driver.key("Escape")
        Driver.release(control, case.path[#case.path][1], case.path[#case.path][2])
        checkDrag(messages(), "3")
        Check.equal(case.value(control), case.start)
      else
        Driver.release(control, case.path[#case.path][1], case.path[#case.path][2])
        checkDrag(messages(), "2")
        if case.finish then
          Check.equal(case.value(control), case.finish)
        end
      end
    end
  end,
}

tests[#tests + 1] = {
  name = "values set from script tell no interactive change",
  run = function()
    local s = slider()
    place(s, 200, 20)
    local messages = messagesOf(s)
    s:SetNumericValue(70)
    s:SetExtent(0, 50)
    local bar = scrollBar()
    local barMessages = messagesOf(bar)
    bar:DoScroll(true, false, 2)
    Check.equal(messages() .. barMessages(), "")
    bar:DoScroll(false, true, 1)
    Check.equal(barMessages(), "012")
  end,
}

-- A tab well 300 wide with the tabs a, b and c, and the calls of its function.
local function tabWell()
  local well = qc.NewTabWell()
  for i, name in ipairs{"a", "b", "c"} do
    well:AddTab(i - 1, name, false, false)
  end
  place(well, 300, 80)
  local calls = {}
  well:SetTabItemActionFunction(function(...) calls[#calls + 1] = {n = select("#", ...), ...} end)
  return well, calls
end

-- The middle of the tab at the index, in the well's coordinates.
local function tabMiddle(well, index)
  local rect = well:ChildGet(1):ChildGet(index + 1):UI_GetLocalRectF(true)
  return rect.left + rect.width / 2, rect.top + rect.height / 2, rect
end

tests[#tests + 1] = {
  name = "a tab click calls the function with (0, index); a right click adds the tab's rectangle",
  run = function()
    local well, calls = tabWell()
    local x, y, rect = tabMiddle(well, 1)
    Driver.click(well, x, y)
    Check.equal(#calls, 1)
    Check.same(calls[1], {n = 2, well.kTabItemAction_Click, 1})
    Driver.press(well, x, y, 0, "right")
    Driver.release(well, x, y, 0, "right")
    Check.equal(#calls, 2)
    local call = calls[2]
    Check.equal(call.n, 3)
    Check.equal(call[1], well.kTabItemAction_ContextMenu)
    Check.equal(call[2], 1)
    Check.same({call[3].left, call[3].top, call[3].width, call[3].height}, {rect.left, rect.top, rect.width, rect.height})
    -- Outside the tabs nothing is told.
    Driver.click(well, 290, 60)
    Check.equal(#calls, 2)
  end,
}

-- Drags the control from one point of its window to another; at the change message given, its function takes it
-- out of the window and releases it.
local function releasedDuringDrag(control, size, message, from, to)
  local root = place(control, size[1], size[2])
  local released = false
  control:NotifyWhenChangedInteractively(function(change)
    if change.changeMessage == message and not released then
      released = true
      root:ChildRemove(control)
      control:Release()
      control = nil
      collectgarbage()
    end
  end)
  Driver.press(root, from[1], from[2])
  Driver.move(root, to[1], to[2])
  Driver.release(root, to[1], to[2])
  collectgarbage()
  Driver.pump()
  Check.isTrue(released, "released")
end

tests[#tests + 1] = {
  name = "functions that take down their control, its tabs or its window's content",
  cases = {
    {name = "tab action removing every tab and releasing the well", run = function()
      local well = tabWell()
      local parent = well:UI_GetParentNode()
      local x, y = tabMiddle(well, 2)
      local called = false
      well:SetTabItemActionFunction(function(_, index)
        called = true
        for i = 2, 0, -1 do well:RemoveTab(i) end
        parent:ChildRemove(well)
        well:Release()
        well = nil
        collectgarbage()
      end)
      Driver.click(parent, 10 + x, 10 + y)
      collectgarbage()
      Driver.pump()
      Check.isTrue(called, "called")
    end},
    {name = "tab action replacing itself", run = function()
      local well, calls = tabWell()
      local x, y = tabMiddle(well, 0)
      local second = 0
      well:SetTabItemActionFunction(function()
        well:SetTabItemActionFunction(function() second = second + 1 end)
        collectgarbage()
      end)
      Driver.click(well, x, y)
      Driver.click(well, x, y)
      Check.equal(second, 1)
    end},
    {name = "slider released at the begin of its drag", run = function()
      releasedDuringDrag(slider(), {200, 20}, 0, {15, 20}, {150, 20})
    end},
    {name = "scroll bar released at the finish of its drag", run = function()
      releasedDuringDrag(scrollBar(), {200, 15}, 2, {30, 17}, {90, 17})
    end},
  },
  run = function(case)
    case.run()
  end,
}

return tests
