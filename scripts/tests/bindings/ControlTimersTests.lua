-- Script timers of control userdata under the event loop; ends with timers and a window still live, which the
-- program's exit must take down cleanly.
local Check = require "tests.Check"
local qc = require "qellua.qelcontrols"

-- Runs the event loop until the condition holds or two seconds pass.
local function pumpUntil(condition)
  local deadline = Driver.now() + 2
  while not condition() and Driver.now() < deadline do
    Driver.pump(0.02)
  end
  return condition()
end

local tests = {}

tests[#tests + 1] = {
  name = "a timer fires again and again until removed",
  run = function()
    local view = qc.NewSubView()
    local count = 0
    local id = view:UI_InstallTimer(0.01, function() count = count + 1 end)
    Check.equal(type(id), "number")
    Check.isTrue(pumpUntil(function() return count >= 3 end), "fired three times")
    view:UI_RemoveTimer(id)
    local stopped = count
    Driver.pump(0.1)
    Check.equal(count, stopped)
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
    Check.isTrue(pumpUntil(function() return count >= 3 end), "fired three times")
    view:UI_RemoveTimer(id)
  end,
}

tests[#tests + 1] = {
  name = "another userdata of the node removes the timer",
  run = function()
    local parent = qc.NewSubView()
    parent:ChildPushBack(qc.NewSubView())
    local installer, other = parent:ChildGet(1), parent:ChildGet(1)
    local count = 0
    local id = installer:UI_InstallTimer(0.01, function() count = count + 1 end)
    Check.isTrue(pumpUntil(function() return count >= 1 end), "fired")
    other:UI_RemoveTimer(id)
    local stopped = count
    Driver.pump(0.1)
    Check.equal(count, stopped)
  end,
}

tests[#tests + 1] = {
  name = "a collected installer stops its timer",
  run = function()
    local parent = qc.NewSubView()
    parent:ChildPushBack(qc.NewSubView())
    local count = 0
    parent:ChildGet(1):UI_InstallTimer(0.01, function() count = count + 1 end)
    collectgarbage()
    collectgarbage()
    Driver.pump(0.1)
    Check.equal(count, 0)
    Check.equal(parent:ChildSize(), 1)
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
