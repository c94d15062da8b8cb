-- A host's track view with script-backed overlays and trackers, driven by window input as a user gives it.
local Check = require "tests.Check"
local qc = require "qellua.qelcontrols"
local RectF32 = require "vellam.RectF32"
local PointF32 = require "vellam.PointF32"
local Keyboard = require "qelui.Keyboard"

-- A window with a host view at (20, 10), 100 x 50, filled by a track view of the data area (0, 0, 200, 100), and an
-- overlay of the object that remembers the track view it was told of.
local function scene(object, layer, state)
  local root = Driver.newWindow(200, 120)
  local host = qc.NewSubView()
  root:ChildPushBack(host)
  host:UI_SetLocalRectF(RectF32.new(20, 10, 100, 50))
  Driver.trackView(host, 0, 0, 200, 100)
  object = object or {}
  function object:setTrackView(view)
    self.view = view
  end
  local overlay = Driver.overlay(object, layer, state)
  Driver.pump()
  return host, object, overlay
end

local function point(p)
  return p and string.format("%g,%g", p.x, p.y)
end

-- A tracker of the view whose steps are logged as "STEP FLAGS X,Y [COMPLETED]".
local function loggingTracker(view, log)
  local tracker = Tracker.NewTracker(view)
  for _, step in ipairs{"BeginTracking", "ContinueTracking", "EndTracking"} do
    tracker:BindQelOperation(step, function(flags, where, completed)
      log[#log + 1] = table.concat({step, flags, point(where), completed ~= nil and tostring(completed) or nil}, " ")
    end)
  end
  return tracker
end

local function drag(host, modifiers)
  Driver.press(host, 10, 20, modifiers)
  Driver.move(host, 12, 22, modifiers)
  Driver.release(host, 14, 24, modifiers)
end

local tests = {}

tests[#tests + 1] = {
  name = "the overlay module gives fresh type tables and names its operations",
  run = function()
    scene()
    local O = qelTrackviewOverlay
    Check.isTrue(O.GetLayerTypes() ~= O.GetLayerTypes(), "fresh layer table")
    Check.isTrue(O.GetStateTypes() ~= O.GetStateTypes(), "fresh state table")
    O.GetLayerTypes().Overlay_Editing = 7
    Check.same(O.GetLayerTypes(), {Overlay_Floating = 0, Overlay_Editing = 1})
    Check.same(O.GetStateTypes(),
               {Overlay_Enabled = 0, Overlay_NotDrawing = 1, Overlay_JustDrawing = 2, Overlay_Disabled = 3})
    Check.same({O.eEnabled, O.eNotDrawing, O.eJustDrawing, O.eDisabled}, {0, 1, 2, 3})
    Check.same({O.DoAcquireTracker, O.DoContextMenu, O.DoDoubleClick},
               {"DoAcquireTracker", "DoContextMenu", "DoDoubleClick"})
    Check.same({Tracker.DoCursor, Tracker.BeginTracking, Tracker.ContinueTracking, Tracker.EndTracking},
               {"DoCursor", "BeginTracking", "ContinueTracking", "EndTracking"})
  end,
}

tests[#tests + 1] = {
  name = "the track view maps its data area onto the view",
  run = function()
    local host, object = scene()
    local view = object.view
    Check.equal(type(view), "userdata")
    Check.fails(function() Driver.trackView(host, 1e300, 0, 1, 1) end, "within 1e9")
    local area = view:DataArea()
    Check.same({area.left, area.top, area.width, area.height}, {0, 0, 200, 100})
    Check.equal(point(view:DataPointToLocal(PointF32.new(100, 50))), "50,25")
    local rect = view:DataRectToLocal(RectF32.new(20, 10, 40, 20))
    Check.same({rect.left, rect.top, rect.width, rect.height}, {10, 5, 20, 10})
  end,
}

tests[#tests + 1] = {
  name = "only a tracker answered to DoAcquireTracker gets the press, flags before the point",
  cases = {
    {name = "nil", answer = function() return nil end},
    {name = "a number", answer = function() return 42 end},
    {name = "another userdata", answer = function() return Driver.supplier() end},
    {name = "an error", answer = function() error("no tracker here") end},
    {name = "a tracker", tracker = true},
  },
  run = function(case)
    local host, object, overlay = scene()
    local log, asked = {}, {}
    local tracker = case.tracker and loggingTracker(object.view, log)
    overlay:BindQelOperation("DoAcquireTracker", function(where, dragging, dragDrop)
      asked[#asked + 1] = table.concat({point(where), tostring(dragging), tostring(dragDrop)}, " ")
      if tracker then
        return tracker
      end
      return case.answer()
    end)
    drag(host, Keyboard.modkey_SHIFT)
    Check.same(asked, {"10,20 false nil"})
    if not tracker then
      Check.same(log, {})
      return
    end
    Check.same(log, {"BeginTracking 1 10,20", "ContinueTracking 1 12,22", "EndTracking 1 14,24 true"})
    -- The framework deleted the tracker after the release: its proxy reaches nothing, and the next press that
    -- answers it gets no tracker.
    tracker:BindQelOperation("BeginTracking", function() log[#log + 1] = "again" end)
    drag(host, 0)
    Check.equal(#log, 3)
  end,
}

tests[#tests + 1] = {
  name = "a tracker the framework never took goes with its proxy",
  run = function()
    local _, object = scene()
    for _ = 1, 20 do
      loggingTracker(object.view, {})
    end
    collectgarbage()
    Check.isTrue(tostring(Tracker.NewTracker(object.view)):match("^Tracker%(") ~= nil, "text of a tracker proxy")
  end,
}

tests[#tests + 1] = {
  name = "layers that do not take events are not asked for trackers",
  cases = {
    {name = "enabled", state = 0, asked = 1},
    {name = "not drawing", state = 1, asked = 1},
    {name = "just drawing", state = 2, asked = 0},
    {name = "disabled", state = 3, asked = 0},
  },
  run = function(case)
    local host, _, overlay = scene()
    overlay:SetState(case.state)
    local asked = 0
    overlay:BindQelOperation("DoAcquireTracker", function() asked = asked + 1 end)
    drag(host, 0)
    Check.equal(asked, case.asked)
  end,
}

tests[#tests + 1] = {
  name = "double clicks and context menus reach their bound functions",
  run = function()
    local host, _, overlay = scene()
    local log = {}
    overlay:BindQelOperation("DoDoubleClick", function(flags, where)
      log[#log + 1] = "double " .. flags .. " " .. point(where)
      return true
    end)
    overlay:BindQelOperation("DoContextMenu", function(where, control)
      log[#log + 1] = "menu " .. point(where) .. " " .. type(control)
      return true
    end)
    Driver.dclick(host, 5, 6, Keyboard.modkey_CMD)
    Driver.press(host, 7, 8, 0, "right")
    Driver.release(host, 7, 8, 0, "right")
    Check.same(log, {"double 4 5,6", "menu 7,8 userdata"})
  end,
}

tests[#tests + 1] = {
  name = "the overlay draws through doImageRect on a context that is dead afterwards",
  run = function()
    local _, object = scene()
    local kept, rects = nil, {}
    function object:doImageRect(context, rect)
      kept = context
      rects[#rects + 1] = string.format("%g %g %g %g", rect.left, rect.top, rect.width, rect.height)
      Check.isTrue(context:GetSurface() ~= nil, "a live surface while drawing")
    end
    object.view:InvalidateNow()
    object.view:UpdateNow()
    Check.isTrue(#rects >= 1, "drawn at once")
    Check.equal(rects[1], "0 0 100 50")
    Check.equal(select("#", kept:GetSurface()), 0)
  end,
}

tests[#tests + 1] = {
  name = "a script error in a notification ends only that call",
  run = function()
    local host, object, overlay = scene()
    local log = {}
    local tracker = loggingTracker(object.view, log)
    tracker:BindQelOperation("ContinueTracking", function() error("broken step") end)
    overlay:BindQelOperation("DoAcquireTracker", function() return tracker end)
    drag(host, 0)
    Check.same(log, {"BeginTracking 0 10,20", "EndTracking 0 14,24 true"})
  end,
}

return tests
