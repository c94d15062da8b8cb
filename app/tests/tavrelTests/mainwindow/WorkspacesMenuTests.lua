-- The Workspaces submenu by name, as the input box gives it: a name no layout has, deleting the built-in layout and
-- saving under its name, in any case and with blanks around it, are refused with an alert and change nothing; the
-- built-in layout stays restorable, also by such a look-alike of its name.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Workspace = require "qellua.qelWorkspace"
local Support = require "mainwindow.Support"

local saveAs, delete, restore = 35118, 35119, 35120
local builtInName = "\"Default\" is the name of a built-in workspace"
local saved = (os.getenv("XDG_CONFIG_HOME") or "") .. "/Pelisca/Workspaces/Saved"

local tabTypes = {"FrameStats", "Sampler", "Tracer", "MetricSummary", "MetricSequence", "TimeSeries", "TraceLog",
  "HeapGraph", "SessionStats", "MemoryAllocations", "RedrawnRegions", "Quelt3dRendering", "Quelt3dShaders"}

-- Which tabs the layout shows.
local function layout()
  local shown = {}
  for _, tabType in ipairs(tabTypes) do
    shown[#shown + 1] = tabType .. "=" .. tostring(Workspace.TabIsShown(tabType) == true)
  end
  return table.concat(shown, " ")
end

-- Runs the submenu's command as a user picks it and types the name into its box; the alerts it showed.
local function command(id, name)
  local asked, alerts = false, {}
  Harness.respond(function(d)
    if d.kind == "input" then
      asked = true
      return name
    elseif d.kind == "alert" then
      alerts[#alerts + 1] = d
      return 0
    end
  end)
  Support.post(id)
  Check.isTrue(Waiting.on(function() return asked end), "the command asked for a name")
  -- The command ends within the tick that asked: what it shows has been shown once the case goes on.
  Harness.pump()
  return alerts
end

-- The built-in layout with one tab more: a layout that restoring the built-in one changes.
local function changedFromBuiltIn()
  command(restore, "Default")
  local builtIn = layout()
  Workspace.ToggleTabState("TraceLog")
  Check.isTrue(Waiting.on(function() return layout() ~= builtIn end), "the layout changed: " .. layout())
  return builtIn
end

return {
  {
    name = "names that no layout has, deleting the built-in one and saving under its name are refused with an alert",
    cases = {
      {name = "save as the built-in name", id = saveAs, typed = "Default", says = "built-in"},
      {name = "save as the built-in name in lower case", id = saveAs, typed = "default", says = builtInName},
      {name = "save as the built-in name after a blank", id = saveAs, typed = " Default", says = builtInName},
      {name = "save as the built-in name before a blank", id = saveAs, typed = "Default ", says = builtInName},
      {name = "delete a look-alike of the built-in one", id = delete, typed = " DEFAULT ", says = "cannot be deleted"},
      {name = "restore a name no layout has", id = restore, typed = "Nowhere", says = "no workspace named \"Nowhere\""},
      {name = "delete a name no layout has", id = delete, typed = "Nowhere", says = "no workspace named \"Nowhere\""},
      {name = "delete the built-in one", id = delete, typed = "Default", says = "cannot be deleted"},
    },
    run = function(case)
      local builtIn = changedFromBuiltIn()
      local before = layout()
      local alerts = command(case.id, case.typed)
      Check.equal(#alerts, 1, "one alert")
      Check.isTrue(tostring(alerts[1].message):find(case.says, 1, true), tostring(alerts[1].message))
      Check.equal(layout(), before, "the layout stays")
      Check.isTrue(not Support.exists(saved .. "/" .. case.typed .. ".json"), "nothing stored as \"" .. case.typed .. "\"")
      Check.same(command(restore, "Default"), {}, "restoring the built-in layout")
      Check.equal(layout(), builtIn, "the built-in layout restored")
    end,
  },
  {
    name = "a layout saved under a new name is restored and deleted by that name; the built-in one by a look-alike",
    run = function()
      local builtIn = changedFromBuiltIn()
      local changed = layout()
      Check.same(command(saveAs, "Nerval layout"), {}, "saved")
      Check.same(command(restore, "Default"), {}, "the built-in layout")
      Check.equal(layout(), builtIn)
      Check.same(command(restore, "Nerval layout"), {}, "the saved layout")
      Check.equal(layout(), changed)
      Check.same(command(restore, " default "), {}, "the built-in layout by a look-alike of its name")
      Check.equal(layout(), builtIn)
      Check.same(command(restore, "Nerval layout"), {}, "the saved layout again")
      Check.equal(layout(), changed)
      Check.same(command(delete, "Nerval layout"), {}, "deleted")
      Check.equal(#command(restore, "Nerval layout"), 1, "gone: restoring it is refused")
      command(restore, "Default")
    end,
  },
}
