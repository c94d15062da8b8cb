-- The strip and header of the call-tree panels in the program: each panel's toolbar buttons acting on its
-- preferences, and columns shown and hidden through their preferences, in place and with the function column's
-- remainder kept.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Workspace = require "qellua.qelWorkspace"
local Probe = require "lua.Probe"

local function panelOf(module)
  local Panel = require("panels.callTree." .. module)
  Workspace.CreateTab(Panel.tabType)
  local panel = Waiting.on(function() return Panel.instance end)
  Check.isTrue(panel, "the panel was made")
  return panel
end

local function headerNames(panel)
  local header, names = panel.headerDisplay, {}
  for position = 1, header:GetCountOfColumns() do
    names[position] = header:GetColumnName(header:GetColumnAt(position))
  end
  return names
end

return {
  {
    name = "each panel's toolbar holds its buttons, which show and flip its preferences",
    cases = {
      {name = "Top Activities", module = "MetricSummaryPanel", buttons = {"smallItems"}},
      {name = "Activity Sequence", module = "MetricSequencePanel", buttons = {"smallItems", "expandAll"}},
      {name = "Tracer", module = "TracerPanel", buttons = {}},
    },
    run = function(case)
      local panel = panelOf(case.module)
      local names = {}
      for i, entry in ipairs(panel.toolbarButtons) do
        names[i] = entry.button:UI_GetNodeID()
      end
      local expected = {}
      for i, name in ipairs(case.buttons) do
        expected[i] = panel.panelId .. "/" .. name
      end
      Check.same(names, expected)
      local preferences = PeliscaApp.preferences
      for _, entry in ipairs(panel.toolbarButtons) do
        local key = entry.kind.picture == "small_filter" and "showSmallItems" or "openAll"
        local before = preferences:get(panel:prefKey(key))
        Probe.settle()
        Check.equal(entry.button:GetValue(), entry.kind.value(panel) and true or false, "the button shows the flag")
        Check.isTrue(Harness.click(entry.button, 12, 12), "the click reached the button")
        Check.equal(preferences:get(panel:prefKey(key)), not before, key .. " flipped")
        Check.equal(panel[key], not before)
        Harness.click(entry.button, 12, 12)
        Check.equal(preferences:get(panel:prefKey(key)), before, key .. " back")
      end
    end,
  },
  {
    name = "a column shown goes after its visible predecessor and widens the remainder; hidden, it narrows it",
    run = function()
      local panel = panelOf("MetricSummaryPanel")
      local preferences = PeliscaApp.preferences
      local key = panel:prefKey("count")
      local remainderKey = panel:prefKey("function.remainder")
      preferences:set(key, false)
      Probe.settle()
      local function names() return table.concat(headerNames(panel), "|") end
      Check.equal(names(), "Function|Self Time (ms)")
      preferences:set(remainderKey, 200)
      preferences:set(key, true)
      Probe.settle()
      Check.equal(names(), "Function|Count|Self Time (ms)")
      Check.equal(preferences:get(remainderKey), 200 + panel:columnWidthPref(panel.countCol) + 1)
      local entries = panel:columnMenuEntries()
      Check.equal(#entries, 3, "count, self and total time are hideable")
      Check.equal(entries[1][2], true, "the menu checks the shown count column")
      panel:toggleColumn(panel.countCol)
      Probe.settle()
      Check.equal(names(), "Function|Self Time (ms)")
      Check.equal(preferences:get(remainderKey), 200)
      Check.isTrue(panel.treeDisplay:GetColumnWidth(panel.headerDisplay:GetIndexOfColumn(panel.functionCol.id)) >= 150, "the function column's minimum")
    end,
  },
}
