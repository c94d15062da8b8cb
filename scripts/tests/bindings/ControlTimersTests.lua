-- Script timers of control userdata under the event loop; ends with timers and a window still live, which the
-- program's exit must take down cleanly.
local Check = require "tests.Check"
local Waiting = require "tests.Waiting"
local qc = require "qellua.qelcontrols"

-- A counting timer on the view; the count and a check that the timer fired at least n times.
local function countingTimer(view)
  local timer = {count = 0}
  timer.id = view:UI_InstallTimer(0.01, function() timer.count = timer.count + 1 end)
  function timer.fires(n)
    Check.isTrue(Waiting.on(function() return timer.count >= n end), "fired " .. n .. " times")
  end
  -- After a removal, the count stays where it is.
  function timer.stopped()
    local count = timer.count
    Driver.pump(0.1)
    Check.equal(timer.count, count)
  end
  return timer
end

local tests = {}

tests[#tests + 1] = {
  name = "a timer fires again and again until removed",
  run = function()
    local view = qc.NewSubView()
    local timer = countingTimer(view)
    Check.equal(type(timer.id), "number")
    timer.fires(3)
    view:UI_RemoveTimer(timer.id)
    timer.stopped()
  end,
}

tests[#tests + 1] = {
  name = "a raising timer keeps firing",
  run = function()
    local view = qc.NewSubView()
    local count = 0
    local id = view:UI_InstallTimer(0.01, function()
      count = count + 1
      error("timer failure " .. count)
    end)
    Check.isTrue(Waiting.on(function() return count >= 3 end), "fired three times")
    view:UI_RemoveTimer(id)
  end,
}

tests[#tests + 1] = {
  name = "another userdata of the node removes the timer",
  run = function()
    local parent = qc.NewSubView()
    parent:ChildPushBack(qc.NewSubView())
    local installer = parent:ChildGet(1)
    local timer = countingTimer(installer)
    timer.fires(1)
    parent:ChildGet(1):UI_RemoveTimer(timer.id)
    timer.stopped()
    Check.equal(type(installer), "userdata", "the installer is still there")
  end,
}

tests[#tests + 1] = {
  name = "a collected installer stops its timer",
  run = function()
    local parent = qc.NewSubView()
    parent:ChildPushBack(qc.NewSubView())
    local timer = countingTimer(parent:ChildGet(1))
    collectgarbage()
    collectgarbage()
    timer.stopped()
    Check.equal(timer.count, 0)
    Check.equal(parent:ChildSize(), 1)
  end,
}

tests[#tests + 1] = {
  name = "a timer whose interval is infinite never fires",
  run = function()
    local view = qc.NewSubView()
    local fired = 0
    local ids = {}
    for _, interval in ipairs({math.huge, 1e308}) do
      ids[#ids + 1] = view:UI_InstallTimer(interval, function() fired = fired + 1 end)
      Check.equal(type(ids[#ids]), "number")
    end
    -- Meanwhile a timer of a millisecond would have fired many times.
    local beside = countingTimer(view)
    beside.fires(5)
    Check.equal(fired, 0)
    for _, id in ipairs(ids) do
      view:UI_RemoveTimer(id)
    end
    view:UI_RemoveTimer(beside.id)
  end,
}

tests[#tests + 1] = {
  name = "an interval below zero or no number raises the argument error and installs nothing; zero fires at once",
  run = function()
    local view = qc.NewSubView()
    local fired = 0
    for _, interval in ipairs({-1, -0.0001, -math.huge, 0 / 0}) do
      local ok, message = pcall(view.UI_InstallTimer, view, interval, function() fired = fired + 1 end)
      Check.equal(ok, false, tostring(interval))
      Check.isTrue(tostring(message):find("bad argument #2", 1, true) ~= nil, tostring(message))
    end
    local zero = {count = 0}
    zero.id = view:UI_InstallTimer(0, function() zero.count = zero.count + 1 end)
    Check.isTrue(Waiting.on(function() return zero.count >= 5 end), "zero fires again and again")
    view:UI_RemoveTimer(zero.id)
    Check.equal(fired, 0)
  end,
}

tests[#tests + 1] = {
  name = "a released control installs nothing",
  run = function()
    local view = qc.NewSubView()
    view:Release()
    Check.equal(select("#", view:UI_InstallTimer(0.01, function() error("never") end)), 0)
    Driver.pump(0.05)
  end,
}

-- Left live on purpose: a timer on a kept view and a shown window.
keptView = qc.NewSubView()
keptView:UI_InstallTimer(0.01, function() end)
keptWindow = qc.NewPopupViewContainer()
keptWindow:UI_SetLocalRectF{left = 0, top = 0, width = 100, height = 100}
keptWindow:UI_Show(true)

return tests
