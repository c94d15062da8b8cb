-- Described dialogs from script, under qellua-run --sarn: the module SarnDialog, its handler table and the dialog
-- userdata; each dialog is driven by a timer on a window of its own while it runs modally.
local Check = require "tests.Check"
local Waiting = require "tests.Waiting"

local folder = assert(os.getenv("TMPDIR"), "TMPDIR is not set")

local function description(name, text)
  local path = folder .. "/" .. name
  local file = assert(io.open(path, "w"))
  file:write(text)
  file:close()
  return path
end

local standard = description("standard.xml", [[
<dialog title="Standard" hm="8" vm="8" spacing="0,8">
  <row spacing="0,6"><label name="label" text="Name:"/><edit name="field" text="x"/></row>
  <row spacing="0,8">
    <button name="cancel" text="Cancel" action="do_cancel"/>
    <button name="ok" text="OK" action="do_ok"/>
    <button name="apply" text="Apply" action="apply"/>
  </row>
</dialog>]])

-- The window whose timer drives the dialogs; keys go to the dialog, which runs modally.
local driver = Driver.newWindow(40, 40)
driver:UI_Show(false)

-- Runs open(), which shows a dialog modally, while a timer takes the steps one a tick; returns how many ran. A
-- dialog still open seconds after the last step ends the run of the tests.
local function whileOpen(steps, open)
  return (Waiting.modal(function(tick)
    local id = driver:UI_InstallTimer(0.03, tick)
    return function() driver:UI_RemoveTimer(id) end
  end, steps, open, function()
    io.write("FAIL a dialog stayed open after its last step\n")
    os.exit(1)
  end))
end

local function press(key) return function() Driver.key(key) end end

-- A handler table that counts the calls of each handler.
local function counting(handlers)
  local calls = {}
  local table = {}
  for name, handler in pairs(handlers) do
    table[name] = function(...)
      calls[name] = (calls[name] or 0) + 1
      return handler(...)
    end
  end
  return table, calls
end

local tests = {}

tests[#tests + 1] = {
  name = "a missing file, a bad description and silenced alerts show nothing",
  run = function()
    local handlers, calls = counting {initialize = function() end}
    Check.equal(select("#", SarnDialog.doSarnDialog(folder .. "/absent.xml", handlers)), 0)
    local bad = description("bad.xml", '<!DOCTYPE dialog><dialog title="x"><label text="a"/></dialog>')
    Check.equal(select("#", SarnDialog.doSarnDialog(bad, handlers)), 0)
    local deep = description("deep.xml", "<dialog>" .. ("<row>"):rep(70) .. ("</row>"):rep(70) .. "</dialog>")
    SarnDialog.doSarnDialog(deep, handlers)
    local huge = description("huge.xml", '<dialog><spacer w="100001"/></dialog>')
    SarnDialog.doSarnDialog(huge, handlers)
    Driver.silenceAlerts(true)
    SarnDialog.doSarnDialog(standard, handlers)
    Driver.silenceAlerts(false)
    Check.equal(calls.initialize, nil, "no dialog was set up")
  end,
}

tests[#tests + 1] = {
  name = "a first argument that is not a string raises the bad-argument error",
  run = function()
    Check.fails(function() SarnDialog.doSarnDialog({}) end, "bad argument #1")
  end,
}

tests[#tests + 1] = {
  name = "without an OK handler Enter and the OK button close the dialog",
  run = function()
    local handlers, calls = counting {on_do_cancel = function() return true end}
    Check.equal(whileOpen({press("Return")}, function() SarnDialog.doSarnDialog(standard, handlers) end), 1)
    local ok
    handlers.initialize = function(dialog) ok = dialog:getControl("ok") end
    Check.equal(whileOpen({function() Driver.click(ok, 4, 4) end},
                          function() SarnDialog.doSarnDialog(standard, handlers) end), 1)
    Check.equal(calls.on_do_cancel, nil)
  end,
}

tests[#tests + 1] = {
  name = "a Cancel handler giving false or nil keeps the dialog open, 0 lets it close",
  run = function()
    local answers, asked = {false, nil, 0}, 0
    local handlers = {
      on_do_cancel = function(dialog, action)
        Check.equal(action, "do_cancel")
        asked = asked + 1
        return answers[asked]
      end,
    }
    local cancel
    handlers.initialize = function(dialog) cancel = dialog:getControl("cancel") end
    local taken = whileOpen({press("Escape"), function() Driver.click(cancel, 4, 4) end, press("Escape")},
                            function() SarnDialog.doSarnDialog(standard, handlers) end)
    Check.equal(taken, 3)
    Check.equal(asked, 3)
  end,
}

tests[#tests + 1] = {
  name = "an OK handler that raises still lets the dialog close",
  run = function()
    local handlers, calls = counting {on_do_ok = function() error("refused") end}
    Check.equal(whileOpen({press("Return")}, function() SarnDialog.doSarnDialog(standard, handlers) end), 1)
    Check.equal(calls.on_do_ok, 1)
  end,
}

tests[#tests + 1] = {
  name = "a second argument that is no table and a handler that is a string count as absent",
  run = function()
    for _, handlers in ipairs {42, "handlers", {on_do_ok = "not a function", initialize = "neither"}} do
      Check.equal(whileOpen({press("Return")}, function() SarnDialog.doSarnDialog(standard, handlers) end), 1)
    end
  end,
}

tests[#tests + 1] = {
  name = "getControl gives the named control's wrapper and no value for an unknown name",
  run = function()
    local found = {}
    local handlers = {
      initialize = function(dialog)
        found.unknown = select("#", dialog:getControl("nothing by that name"))
        found.label = dialog:getControl("label")
        found.ok = dialog:getControl("ok")
        Check.fails(function() dialog:getControl() end, "bad argument")
      end,
    }
    whileOpen({press("Return")}, function() SarnDialog.doSarnDialog(standard, handlers) end)
    Check.equal(found.unknown, 0)
    Check.equal(type(found.label), "userdata")
    Check.equal(found.ok:GetLabelText(), "OK")
  end,
}

tests[#tests + 1] = {
  name = "labels and fields line up on one guide and the window takes the solved size",
  run = function()
    local path = description("aligned.xml", [[
<dialog title="Aligned" hm="10" vm="10" spacing="0,4">
  <row spacing="0,6"><label name="short" text="A:"/><edit name="first"/></row>
  <row spacing="0,6"><label name="long" text="A much longer label:"/><checkbox name="second" text="On"/></row>
</dialog>]])
    local frames = {}
    local handlers = {
      initialize = function(dialog)
        for _, name in ipairs {"short", "long", "first", "second"} do frames[name] = dialog:getControl(name) end
      end,
    }
    local window
    whileOpen({function()
      window = frames.first:UI_GetRootNode():UI_GetLocalRectF(true)
      for name, control in pairs(frames) do frames[name] = control:UI_GetLocalRectF(true) end
      Driver.key("Return")
    end}, function() SarnDialog.doSarnDialog(path, handlers) end)
    Check.equal(frames.short.left + frames.short.width, frames.long.left + frames.long.width, "label ends")
    Check.equal(frames.first.left, frames.second.left, "field starts")
    Check.equal(frames.long.left, 10)
    Check.equal(frames.first.left, frames.long.left + frames.long.width + 6)
    Check.equal(window.width, frames.first.left + frames.first.width + 10)
  end,
}

tests[#tests + 1] = {
  name = "setTitle lays the dialog out again; a kept dialog userdata reaches nothing after the run",
  run = function()
    local kept, field, before, after
    local handlers = {
      initialize = function(dialog)
        kept = dialog
        field = dialog:getControl("field")
        dialog:setTitle("Renamed")
      end,
      on_apply = function(dialog)
        before = field:UI_GetLocalRectF(true)
        field:UI_SetLocalRectF{left = 1, top = 2, width = 3, height = 4}
        dialog:setTitle("Applied")
        after = field:UI_GetLocalRectF(true)
        return true
      end,
    }
    local apply
    local initialize = handlers.initialize
    handlers.initialize = function(dialog) initialize(dialog); apply = dialog:getControl("apply") end
    whileOpen({function() Driver.click(apply, 4, 4) end, press("Return")},
              function() SarnDialog.doSarnDialog(standard, handlers) end)
    Check.same({after.left, after.top, after.width, after.height}, {before.left, before.top, before.width, before.height})
    kept:setTitle("gone")
    Check.equal(select("#", kept:getControl("field")), 0)
  end,
}

tests[#tests + 1] = {
  name = "a handler table whose lookups raise counts as none and leaves the caller's values as they were",
  run = function()
    local before = {1, "two", 3}
    local a, b, c = before[1], before[2], before[3]
    local handlers = setmetatable({}, {__index = function() error("no handlers here") end})
    Check.equal(whileOpen({press("Return")}, function() SarnDialog.doSarnDialog(standard, handlers) end), 1)
    Check.same({a, b, c}, before)
  end,
}

-- The size the dialog window of the description takes, read from its control "probe".
local function windowSize(text)
  local size
  whileOpen({function() end}, function()
    SarnDialog.doSarnDialog(description("sized.xml", text), {initialize = function(dialog)
      local probe = dialog:getControl("probe")
      local id
      id = probe:UI_InstallTimer(0.01, function()
        probe:UI_RemoveTimer(id)
        size = probe:UI_GetRootNode():UI_GetLocalRectF(true)
        Driver.key("Escape")
      end)
    end})
  end)
  return size.width, size.height
end

tests[#tests + 1] = {
  name = "spacers take their room, and a dialog larger than the screen's work area fits it",
  run = function()
    Check.same({windowSize('<dialog hm="0" vm="0" spacing="0"><spacer w="50" h="30"/>' ..
                           '<label name="probe" text="x" w="5" h="5"/></dialog>')}, {50, 35})
    local width, height = windowSize('<dialog hm="20000" vm="20000"><label name="probe" text="x"/></dialog>')
    local area = require("qellua.qelMonitorInfo").NewMonitorInfo(true):GetMonitorRect(1)
    Check.isTrue(width <= area.width and height <= area.height,
                 width .. " x " .. height .. " within " .. area.width .. " x " .. area.height)
  end,
}

tests[#tests + 1] = {
  name = "dialogs run one after another and inside a handler of another",
  run = function()
    local inner = 0
    local handlers = {
      on_apply = function()
        local ok
        whileOpen({function() Driver.click(ok, 4, 4) end}, function()
          SarnDialog.doSarnDialog(standard, {initialize = function(dialog)
            inner = inner + 1
            ok = dialog:getControl("ok")
          end})
        end)
        return true
      end,
    }
    local apply, ok
    handlers.initialize = function(dialog)
      apply = dialog:getControl("apply")
      ok = dialog:getControl("ok")
    end
    for _ = 1, 2 do
      whileOpen({function() Driver.click(apply, 4, 4) end, function() Driver.click(ok, 4, 4) end},
                function() SarnDialog.doSarnDialog(standard, handlers) end)
    end
    Check.equal(inner, 2)
  end,
}

return tests
