-- Script dialogs run modally inside the script: a timer installed before the run drives the dialog as a user would.
local Check = require "tests.Check"
local Waiting = require "tests.Waiting"
local qc = require "qellua.qelcontrols"

local function newDialog(parent)
  return qc.NewDialog(Driver.supplier(), "Dialog", {x = 100, y = 100}, {x = 240, y = 120}, parent)
end

-- Runs the dialog modally, one step per timer tick (a step that returns false waits for the next); a dialog still
-- open seconds after its last step is closed with Cancel and the run counts as stuck. Returns the response and
-- whether the run got stuck.
local function runSteps(dialog, steps)
  local bound = {}
  for i, step in ipairs(steps) do
    bound[i] = function() return step(dialog) end
  end
  local _, stuck = Waiting.modal(function(tick)
    local id = dialog:InstallTimer(0.03, tick)
    return function() dialog:RemoveTimer(id) end
  end, bound, function() dialog:RunModal() end, function() dialog:DefaultCloseCancel() end)
  return dialog:GetResponse(), stuck
end

local function key(name)
  return function() Check.isTrue(Driver.key(name), "a window took " .. name) end
end

-- A step that fails the run when the dialog's modal run has ended before it.
local function stillOpen(flags)
  return function() flags.open = true end
end

local tests = {}

tests[#tests + 1] = {
  name = "closing a modal dialog",
  cases = {
    {name = "Enter gives OK", steps = {key("Return")}, response = 1},
    {name = "Escape gives Cancel", steps = {key("Escape")}, response = 0},
    {name = "DefaultCloseOk", steps = {function(d) d:DefaultCloseOk() end}, response = 1},
    {name = "DefaultCloseCancel", steps = {function(d) d:DefaultCloseCancel() end}, response = 0},
    {name = "a raising timer leaves the dialog open",
     steps = {function() error("timer failure") end, key("Return")}, response = 1},
  },
  run = function(case)
    local response, stuck = runSteps(newDialog(nil), case.steps)
    Check.isTrue(not stuck, "closed by its steps")
    Check.equal(response, case.response)
  end,
}

tests[#tests + 1] = {
  name = "keys go to the running dialog, not to a test window shown before it",
  cases = {{name = "Enter", key = "Return", response = 1}, {name = "Escape", key = "Escape", response = 0}},
  run = function(case)
    Driver.newWindow(80, 60)
    local response, stuck = runSteps(newDialog(nil), {key(case.key)})
    Check.isTrue(not stuck, "closed by the key")
    Check.equal(response, case.response)
  end,
}

tests[#tests + 1] = {
  name = "closing with OK refused",
  cases = {
    {name = "Cancel still closes", last = function(d) d:DefaultCloseCancel() end, response = 0},
    {name = "Enter closes once allowed again",
     last = function(d) d:SetCanCloseWithOk(true) Driver.key("Return") end, response = 1},
  },
  run = function(case)
    local dialog = newDialog(nil)
    dialog:SetCanCloseWithOk(false)
    local flags = {}
    local response, stuck = runSteps(dialog, {
      key("Return"),
      function(d) d:DefaultCloseOk() end,
      stillOpen(flags),
      case.last,
    })
    Check.isTrue(flags.open, "open after Enter and DefaultCloseOk")
    Check.isTrue(not stuck, "closed by its steps")
    Check.equal(response, case.response)
  end,
}

tests[#tests + 1] = {
  name = "the OK and Cancel buttons close the dialog",
  cases = {{name = "OK", button = "ok", response = 1}, {name = "Cancel", button = "cancel", response = 0}},
  run = function(case)
    local dialog = newDialog(nil)
    local container = dialog:GetContainer()
    local buttons = {ok = qc.NewTextButton(), cancel = qc.NewTextButton()}
    buttons.ok:UI_SetLocalRectF{left = 10, top = 80, width = 60, height = 24}
    buttons.cancel:UI_SetLocalRectF{left = 100, top = 80, width = 60, height = 24}
    container:ChildPushBack(buttons.ok)
    container:ChildPushBack(buttons.cancel)
    dialog:SetButtons(buttons.ok, buttons.cancel)
    local response, stuck = runSteps(dialog, {function() Driver.click(buttons[case.button], 5, 5) end})
    Check.isTrue(not stuck, "closed by the click")
    Check.equal(response, case.response)
  end,
}

tests[#tests + 1] = {
  name = "the initial focus goes to its control when the run begins",
  run = function()
    local dialog = newDialog(nil)
    local edit = qc.NewTextEdit()
    edit:UI_SetLocalRectF{left = 10, top = 10, width = 100, height = 24}
    dialog:GetContainer():ChildPushBack(edit)
    dialog:SetInitialFocus(edit)
    local focused
    local response, stuck = runSteps(dialog, {function(d)
      focused = edit:UI_HasKeyboardFocus()
      Driver.type("ab")
      d:DefaultCloseOk()
    end})
    Check.isTrue(not stuck, "closed")
    Check.equal(response, 1)
    Check.isTrue(focused, "focused")
    Check.equal(edit:GetStringValue(), "ab")
  end,
}

tests[#tests + 1] = {
  name = "timers of other controls run inside the modal run",
  run = function()
    local view = qc.NewSubView()
    local count = 0
    local id = view:UI_InstallTimer(0.01, function() count = count + 1 end)
    local response, stuck = runSteps(newDialog(nil), {function(d)
      if count < 2 then
        return false
      end
      d:DefaultCloseOk()
    end})
    view:UI_RemoveTimer(id)
    Check.isTrue(not stuck, "the view's timer fired twice while the dialog ran")
    Check.equal(response, 1)
  end,
}

tests[#tests + 1] = {
  name = "SetResponse keeps 0 and 1 and makes anything else -1",
  cases = {{set = 0, get = 0}, {set = 1, get = 1}, {set = 2, get = -1}, {set = -1, get = -1}, {set = -7, get = -1}},
  run = function(case)
    local dialog = newDialog(nil)
    dialog:SetResponse(case.set)
    Check.equal(dialog:GetResponse(), case.get)
  end,
}

tests[#tests + 1] = {
  name = "argument errors",
  cases = {
    {name = "NewDialog without a parent argument", call = function()
      qc.NewDialog(Driver.supplier(), "Dialog", {x = 0, y = 0}, {x = 10, y = 10})
    end, text = "Bad user data"},
    {name = "NewDialog with a point of no table", call = function()
      qc.NewDialog(Driver.supplier(), "Dialog", 5, {x = 10, y = 10}, nil)
    end, text = "bad argument #3"},
    {name = "SetButtons with a number", call = function()
      newDialog(nil):SetButtons(qc.NewTextButton(), 1)
    end, text = "Bad user data"},
    {name = "SetButtons with a control that is no button", call = function()
      newDialog(nil):SetButtons(qc.NewTextButton(), qc.NewSubView())
    end, text = "Invalid type conversion"},
    {name = "SetInitialFocus with nil", call = function() newDialog(nil):SetInitialFocus(nil) end,
     text = "Bad user data"},
  },
  run = function(case)
    Check.fails(case.call, case.text)
  end,
}

tests[#tests + 1] = {
  name = "a released dialog's methods reach nothing",
  run = function()
    local dialog = newDialog(nil)
    dialog:Release()
    Check.equal(select("#", dialog:GetResponse()), 0)
    Check.equal(select("#", dialog:GetContainer()), 0)
    dialog:RunModal()
  end,
}

tests[#tests + 1] = {
  name = "a callback that releases the running dialog",
  run = function()
    local dialog = newDialog(qc.NewSubView())
    local ticks = 0
    dialog:InstallTimer(0.03, function()
      ticks = ticks + 1
      if ticks == 1 then
        dialog:Release()
        collectgarbage()
        Driver.key("Return")
      end
    end)
    dialog:RunModal()
    Check.equal(ticks, 1)
    Check.equal(select("#", dialog:GetResponse()), 0)
  end,
}

return tests
