-- Script functions bound to node events and change notifications, driven by window input as a user gives it.
local Check = require "tests.Check"
local qc = require "qellua.qelcontrols"
local MouseEvent = require "qelui.MouseEvent"
local Keyboard = require "qelui.Keyboard"
local RectF32 = require "vellam.RectF32"

-- A window with a sub view "outer" at (20, 10) holding "inner" at (5, 5); each 60 x 40 and 30 x 20.
local function scene()
  local root = Driver.newWindow(200, 120)
  local outer = qc.NewSubView()
  root:ChildPushBack(outer)
  outer:UI_SetLocalRectF(RectF32.new(20, 10, 60, 40))
  local inner = qc.NewSubView()
  outer:ChildPushBack(inner)
  inner:UI_SetLocalRectF(RectF32.new(5, 5, 30, 20))
  Driver.pump()
  return root, outer, inner
end

local function recorder()
  local log = {}
  return log, function(entry) log[#log + 1] = entry end
end

-- A button (which takes the keyboard focus) at the top left of the parent.
local function buttonIn(parent)
  local button = qc.NewTextButton()
  parent:ChildPushBack(button)
  button:UI_SetLocalRectF(RectF32.new(0, 0, 40, 20))
  return button
end

local tests = {}

tests[#tests + 1] = {
  name = "a click reaches the pre-mouse functions from the root down, then the target's mouse function",
  run = function()
    local root, outer, inner = scene()
    local log, add = recorder()
    local events = {}
    for name, node in pairs({root = root, outer = outer, inner = inner}) do
      node:BindQelOperation("uiPreMouseEvent", function(control, event)
        Check.equal(type(control), "userdata", "the node comes first")
        add("pre " .. name .. " " .. event.action)
      end)
    end
    Check.equal(inner:BindQelOperation("uiMouseEvent", function(event)
      events[#events + 1] = event
      add("mouse inner " .. event.action)
      return true
    end), true)
    Check.equal(Driver.click(inner, 4, 6, Keyboard.modkey_SHIFT), true)
    Check.same(log, {"pre root 0", "pre outer 0", "pre inner 0", "mouse inner 0",
      "pre root 1", "pre outer 1", "pre inner 1", "mouse inner 1"})
    local down = events[1]
    Check.equal(getmetatable(down), MouseEvent)
    Check.same({down.position.x, down.position.y, down.button, down.clickCount, down.modKey},
      {4, 6, MouseEvent.kMouseButton_Left, 1, Keyboard.modkey_SHIFT}, "in the target's coordinates")
  end,
}

tests[#tests + 1] = {
  name = "what a mouse function returns decides whether the event goes on to the parent",
  cases = {
    {name = "nothing", result = function() end, bubbles = true},
    {name = "false", result = function() return false end, bubbles = true},
    {name = "0", result = function() return 0 end, bubbles = false},
    {name = "an error", result = function() error("handler failed") end, bubbles = false},
  },
  run = function(case)
    local _, outer, inner = scene()
    local reached = 0
    outer:BindQelOperation("uiMouseEvent", function() reached = reached + 1 return true end)
    inner:BindQelOperation("uiMouseEvent", case.result)
    Driver.press(inner, 3, 3, 0, "right")
    Driver.release(inner, 3, 3, 0, "right")
    Check.equal(reached, case.bubbles and 2 or 0)
  end,
}

tests[#tests + 1] = {
  name = "a pre-mouse function that handles the event keeps it from the nodes below",
  run = function()
    local _, outer, inner = scene()
    local seen = {}
    outer:BindQelOperation("uiPreMouseEvent", function(_, event) seen[#seen + 1] = "outer" return event.action == 0 end)
    inner:BindQelOperation("uiMouseEvent", function() seen[#seen + 1] = "inner" end)
    Driver.click(inner, 1, 1)
    Check.same(seen, {"outer", "outer", "inner"})
  end,
}

tests[#tests + 1] = {
  name = "keys reach the focused node first, then its parents",
  cases = {
    {name = "unhandled", result = function() end, log = {"button", "outer"}},
    {name = "handled", result = function() return true end, log = {"button"}},
    {name = "an error handles it", result = function() error("key handler failed") end, log = {"button"}},
  },
  run = function(case)
    local _, outer = scene()
    local button = buttonIn(outer)
    Check.equal(button:UI_GainKeyboardFocus(0), true)
    local log = {}
    button:BindQelOperation("uiKeyboardEvent", function(control, event)
      Check.equal(type(control), "userdata")
      if event.action == 0 then
        log[#log + 1] = "button"
        Check.same({event.keyCode, event.character, event.modKey}, {Keyboard.kKey_None, string.byte("q"), 0})
      end
      return case.result()
    end)
    outer:BindQelOperation("uiKeyboardEvent", function(_, event)
      if event.action == 0 then log[#log + 1] = "outer" end
      return true
    end)
    Check.equal(Driver.key("q"), true)
    Check.same(log, case.log)
  end,
}

tests[#tests + 1] = {
  name = "a size change passes the node's local rectangle",
  run = function()
    local _, outer = scene()
    local rects = {}
    outer:BindQelOperation("uiSizeChanged", function(rect) rects[#rects + 1] = rect end)
    outer:UI_SetLocalRectF(RectF32.new(30, 15, 70, 45))
    Driver.pump()
    Check.isTrue(#rects >= 1, "told")
    local rect = rects[#rects]
    Check.equal(getmetatable(rect), RectF32)
    Check.same({rect.left, rect.top, rect.width, rect.height}, {0, 0, 70, 45})
  end,
}

tests[#tests + 1] = {
  name = "a drawing context kept by a draw function is dead afterwards; the function bound last draws",
  run = function()
    local root, outer = scene()
    local first, kept, during = 0, nil, nil
    outer:BindQelOperation("uiDraw", function() first = first + 1 end)
    outer:BindQelOperation("uiDraw", function(context)
      kept, during = context, tostring(context)
    end)
    outer:UI_Invalidate()
    Check.isTrue(Driver.grab(os.tmpname() .. ".png", root), "drawn")
    Check.equal(first, 0, "the first function is let go")
    Check.isTrue(kept, "drawn with the second")
    Check.isTrue(not during:find("nil"), "live while drawing: " .. during)
    Check.equal(tostring(kept), "qelVellam((nil))")
  end,
}

tests[#tests + 1] = {
  name = "cursor queries and focus changes pass their values",
  run = function()
    local _, outer = scene()
    local button = buttonIn(outer)
    local cursor, reasons = nil, {}
    button:BindQelOperation("uiDoCursor", function(point, modifiers) cursor = {point.x, point.y, modifiers} return true end)
    button:BindQelOperation("uiFocusChange", function(reason) reasons[#reasons + 1] = reason end)
    Driver.move(button, 7, 8, Keyboard.modkey_CMD)
    Check.same(cursor, {7, 8, Keyboard.modkey_CMD})
    Driver.click(button, 7, 8)
    Check.same(reasons, {1}, "focus by the mouse")
  end,
}

tests[#tests + 1] = {
  name = "binding checks its arguments; unknown names bind and call nothing",
  run = function()
    local _, outer = scene()
    -- Called as methods, the arguments count from after self.
    Check.fails(function() outer:BindQelOperation("uiDraw", 5) end, "bad argument #2 to 'BindQelOperation' (function expected")
    Check.fails(function() outer:BindQelOperation({}, print) end, "bad argument #1 to 'BindQelOperation' (string expected")
    Check.fails(function() qc.NewSubView().BindQelOperation({}, "uiDraw", print) end, "Bad user data")
    local called = false
    Check.equal(outer:BindQelOperation("uiMouseDown", function() called = true end), true)
    Driver.click(outer, 1, 1)
    Check.equal(called, false)
  end,
}

tests[#tests + 1] = {
  name = "change notifications call the first registration until cancelled",
  run = function()
    local _, outer = scene()
    local box = qc.NewCheckbox()
    outer:ChildPushBack(box)
    local log = {}
    box:CancelNotifyWhenChanged()
    Check.equal(box:NotifyWhenChanged(function(...) log[#log + 1] = "first" .. select("#", ...) end), true)
    box:NotifyWhenChanged(function() log[#log + 1] = "second" end)
    luaTestingSupport.SendControlValueChangeMessage(box)
    box:CancelNotifyWhenChanged()
    luaTestingSupport.SendControlValueChangeMessage(box)
    box:NotifyWhenChanged(function() log[#log + 1] = "third" end)
    luaTestingSupport.SendControlValueChangeMessage(box)
    Check.same(log, {"first0", "third"})
    Check.fails(function() box:NotifyWhenChanged(5) end, "bad argument #1 to 'NotifyWhenChanged' (function expected")
    luaTestingSupport.SendControlValueChangeMessage(box)
    Check.same(log, {"first0", "third", "third"}, "nothing registered by the failed call")
  end,
}

tests[#tests + 1] = {
  name = "an interactive change sends its steps as message tables",
  run = function()
    local slider = qc.NewSlider(qc.SliderDirection_X_POINTER_UP)
    local steps, last = {}, nil
    slider:NotifyWhenChangedInteractively(function(message)
      Check.equal(type(message.control), "userdata")
      steps[#steps + 1] = message.changeMessage
      last = message
    end)
    luaTestingSupport.SimulateBeginInteractiveChange(slider)
    luaTestingSupport.SimulateContinueInteractiveChange(slider, 0x101)
    luaTestingSupport.SimulateContinueInteractiveChange(slider, 0)
    luaTestingSupport.SimulateFinishInteractiveChange(slider)
    Check.same(steps, {0, 1, 1, 2})
    Check.equal(last.changeMessage, last.finishChange, "the steps' names come with the message")
    slider:CancelNotifyWhenChangedInteractively()
    luaTestingSupport.SimulateBeginInteractiveChange(slider)
    Check.equal(#steps, 4, "cancelled")
    Check.fails(function() luaTestingSupport.SimulateBeginInteractiveChange(qc.NewSubView()) end,
      "$$$/qelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.")
  end,
}

tests[#tests + 1] = {
  name = "a text edit passes how its editing session ended",
  cases = {
    {name = "Escape", key = "Escape", reason = "kEndedWithEscapeKey"},
    {name = "Return", key = "Return", reason = "kEndedWithEnterKey"},
  },
  run = function(case)
    local root = Driver.newWindow(200, 60)
    local edit = qc.NewTextEdit()
    root:ChildPushBack(edit)
    edit:UI_SetLocalRectF(RectF32.new(10, 10, 150, 24))
    local reasons = {}
    Check.equal(edit:NotifyWhenEditEnds(function(reason) reasons[#reasons + 1] = reason end), true)
    Driver.pump()
    Check.equal(edit:UI_GainKeyboardFocus(0), true)
    Driver.type("ab")
    Driver.key(case.key)
    Check.same(reasons, {case.reason})
    edit:SetStringValue("héllo")
    Check.equal(edit:GetStringValue(), "héllo")
  end,
}

return tests
