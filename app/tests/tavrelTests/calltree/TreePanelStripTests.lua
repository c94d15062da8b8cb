-- The strip and header of the call-tree panels in the program: each panel's toolbar buttons acting on its
-- preferences, the figures above the trees read in grabs over the window's widths, and columns shown and hidden
-- through their preferences, in place and with the function column's remainder kept.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Workspace = require "qellua.qelWorkspace"
local Probe = require "lua.Probe"
local DefaultResponder = require "lua.DefaultResponder"
local DrawnTexts = require "lua.DrawnTexts"
local Support = require "mainwindow.Support"
local WorkspaceUtils = require "ui.WorkspaceUtils"
local TreeBase = require "panels.callTree.TreeBase"
local FormatUtils = require "util.FormatUtils"
local UISizes = require "ui.UISizes"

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

-- The figures' sweep: the tab brought to the front in turn, the panels then shown side by side, the units their
-- figures take; the window's widths, from the widest down to where a panel would be narrower than its least.
local fronts = {
  {tab = "Sampler", modules = {"SamplerPanel", "MetricSummaryPanel"}, key = "timeUnits", units = {"micros", "millis"}},
  {tab = "MemoryAllocations", modules = {"MemoryAllocationsPanel"}, key = "memoryUnits",
    units = {"bytes", "kilobytes", "megabytes"}},
}
local widest, step, sweepHeight = 1600, 10, 400

-- The panel of the tab, in front with its tree made for the current filter.
local function shownPanel(tab, module)
  WorkspaceUtils.jumpToTab(tab)
  local Panel = require("panels.callTree." .. module)
  local panel = Waiting.on(function()
    Harness.pump()
    local shown = Panel.instance
    return shown and shown.connected and shown.pendingDataFunction == nil and shown.callTreeRoot and shown
  end)
  Check.isTrue(panel, tab .. " shows a tree")
  return panel
end

-- The Top Activities row of the name selected as a click selects it, which sets the filter of the other panels; no
-- name clears the selection and the filter.
local function chooseFilter(summary, name)
  local rows = {}
  for _, row in ipairs(summary.treeDisplay:GetTopLevelRows() or {}) do
    local node = summary.callTree:getNode(row:GetNumericID())
    if name and node and node.functionName == name then
      rows[#rows + 1] = row
    end
  end
  Check.equal(#rows, name and 1 or 0, tostring(name) .. " rows")
  summary.treeDisplay:SelectRows(rows, true, true)
end

local function trimmed(text)
  return (text:gsub("^%s+", ""):gsub("%s+$", ""))
end

-- The width figures' text takes in the strip, with the gap before it and the margin after it; 0 for none.
local function stripWidth(text)
  return text == "" and 0 or UISizes.internalPadding + FormatUtils.measureStringWidth(text) + 4
end

-- The figures' text as the strip draws the shown segments, and with the item left out last added to them (the last
-- value, its label, the pair before it...).
local function shownAndFuller(segments, shown)
  local function text(first)
    local parts = {}
    for i = math.max(1, first), #segments do
      parts[#parts + 1] = segments[i][1]
    end
    return (table.concat(parts):gsub("^%s+", ""))
  end
  local count = #(shown or {})
  local added = count == 0 and 1 or (count % 2 == 1 and 1 or 2)
  return count == 0 and "" or text(#segments - count + 1), text(#segments - count - added + 1)
end

-- Whether the filter label's name could give the room a figure left out needs: the label wider than its least, and
-- that and the room the shown figures leave between the filter and the figures' end together as wide as the next
-- figures take more.
local function filterKeptRoom(panel, segments)
  local spare = panel.filterLabel:UI_GetLocalRectF().width - TreeBase.leastFilterWidth
  local shownText, fullerText = shownAndFuller(segments, panel.headerSegments)
  local free = 0
  local figuresLeft, _, figuresWidth = Harness.clientRect(panel.totalTimeLabel)
  local buttonLeft, _, buttonWidth = Harness.clientRect(panel.filterButton)
  if figuresLeft and buttonLeft then
    free = figuresLeft + figuresWidth - (buttonLeft + buttonWidth) - stripWidth(shownText)
  end
  return spare > 0 and spare + free >= stripWidth(fullerText) - stripWidth(shownText) + 1
end

-- What is wrong with the figures above the panel's tree as the grab's texts in its strip show them, "" when nothing
-- is: a figure or its label cut or over another text, a drawn figure that is not a whole figure's text, the total left
-- out before another figure, a figure left out where the filter's name could give the room or without the figures'
-- text in their tooltip. Second, whether every figure was drawn.
local function stripFaults(panel, texts)
  local segments = panel:calculateHeaderTimeText(panel.callTreeRoot)
  local figures, labels, all, count = {}, {}, {}, 0
  for i, segment in ipairs(segments) do
    local text = trimmed(segment[1])
    if segment[2] then
      figures[text], count = true, count + 1
    else
      labels[text] = true
    end
    all[i] = segment[1]
  end
  local total = trimmed(segments[#segments][1])
  local function isFigureOrLabel(text)
    local shown = trimmed(text.text)
    return figures[shown] or labels[shown]
  end
  local found = {DrawnTexts.faults(texts, isFigureOrLabel)}
  local drawn, totalDrawn = 0, false
  for _, text in ipairs(texts) do
    local shown = trimmed(text.text)
    if figures[shown] then
      drawn, totalDrawn = drawn + 1, totalDrawn or shown == total
    elseif not labels[shown] and shown:find("%d") then
      found[#found + 1] = "no whole figure " .. DrawnTexts.describe(text)
    end
  end
  if drawn < count then
    if drawn > 0 and not totalDrawn then
      found[#found + 1] = "the total " .. total .. " left out before another figure"
    end
    if panel.filterMetric and filterKeptRoom(panel, segments) then
      found[#found + 1] = "a figure left out though the filter's name could give the room"
    end
    if panel.totalTimeLabel:UI_GetToolTip() ~= table.concat(all) then
      found[#found + 1] = "the tooltip " .. tostring(panel.totalTimeLabel:UI_GetToolTip())
    end
  end
  local faults = {}
  for _, fault in ipairs(found) do
    if fault ~= "" then
      faults[#faults + 1] = fault
    end
  end
  return table.concat(faults, "; "), drawn == count
end

-- The strip's row of the panel in client coordinates: the tab's width, the height of its first toolbar control.
local function stripRect(panel)
  local left, _, width = Harness.clientRect(panel.tabPanel:GetAsNode())
  local _, top, _, height = Harness.clientRect(panel.toolbarItems[1].control)
  return left, top, width, height
end

-- The main window's size.
local function windowSize()
  local _, _, width, height = Harness.grabTexts("")
  return width, height
end

-- Each window width from the widest down, while every panel keeps its least width, in each unit: faults(panel, unit,
-- width, texts) per panel with the texts of its strip; the count of widths read. The window keeps its size.
local function sweep(front, panels, faults)
  local preferences = PeliscaApp.preferences
  local keptWidth, keptHeight = windowSize()
  local widths = 0
  for width = widest, 1, -step do
    Harness.resizeClient(width, sweepHeight)
    local narrowest = math.huge
    for _, panel in ipairs(panels) do
      local _, _, tabWidth = Harness.clientRect(panel.tabPanel:GetAsNode())
      narrowest = math.min(narrowest, tabWidth or 0)
    end
    if narrowest < TreeBase.leastWidth then
      local shownWidth, shownHeight = windowSize()
      Harness.resizeClient(keptWidth - (shownWidth - width), keptHeight - (shownHeight - sweepHeight))
      return widths
    end
    widths = widths + 1
    for _, unit in ipairs(front.units) do
      preferences:set(front.key, unit)
      for _, panel in ipairs(panels) do
        local left, top, w, h = stripRect(panel)
        faults(panel, unit, width, DrawnTexts.inside("", sweepHeight, left, top, w, h, panel.tabPanel:GetAsNode()))
      end
    end
  end
  return widths
end

return {
  {
    name = "each figure above a tree is whole or left out at every window width and unit, with and without a filter",
    run = function()
      local preferences = PeliscaApp.preferences
      local kept = {timeUnits = preferences:get("timeUnits"), memoryUnits = preferences:get("memoryUnits")}
      local run = Support.openProfiled("wholeFigures", 300)
      run.navigationState:selectAll()
      local summary = shownPanel("MetricSummary", "MetricSummaryPanel")
      local found, whole, partial = {}, {}, 0
      for _, filter in ipairs({false, "Kesh.layout"}) do
        chooseFilter(summary, filter or nil)
        for _, front in ipairs(fronts) do
          local panels = {}
          for i, module in ipairs(front.modules) do
            panels[i] = shownPanel(i == 1 and front.tab or summary.tabType, module)
          end
          Check.isTrue(Waiting.on(function()
            Harness.pump()
            return panels[1].filterMetric == (filter or nil) and panels[1].pendingDataFunction == nil
          end), "the filter " .. tostring(filter) .. " shows")
          local widths = sweep(front, panels, function(panel, unit, width, texts)
            local faults, all = stripFaults(panel, texts)
            local case = string.format("%s, %s%s, %d px: ", panel.panelId, unit, filter and ", " .. filter or "", width)
            if faults ~= "" and #found < 12 then
              found[#found + 1] = case .. faults
            end
            if width == widest and not all then
              whole[#whole + 1] = case .. "not every figure"
            end
            partial = partial + (all and 0 or 1)
          end)
          Check.isTrue(widths > 20, string.format("%d widths read beside %s", widths, front.tab))
        end
      end
      chooseFilter(summary, nil)
      preferences:set("timeUnits", kept.timeUnits)
      preferences:set("memoryUnits", kept.memoryUnits)
      Check.equal(table.concat(found, "\n"), "")
      Check.equal(table.concat(whole, ""), "", "every figure at the widest")
      Check.isTrue(partial > 0, "some widths leave figures out")
    end,
  },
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
  {
    name = "the header's right press menu lists the hideable columns, checked when shown; choosing one shows it",
    run = function()
      local panel = panelOf("MetricSummaryPanel")
      PeliscaApp.preferences:set(panel:prefKey("count"), false)
      Probe.settle()
      local listed
      Harness.respond(function(d)
        listed = {}
        local chosen
        for _, item in ipairs(d.items or {}) do
          listed[#listed + 1] = item.text .. (item.checked and "+" or "")
          if item.text == "Count" then
            chosen = item.id
          end
        end
        return chosen
      end)
      Harness.press(panel.headerDisplay, 40, 8, 0, "right")
      Harness.release(panel.headerDisplay, 40, 8, 0, "right")
      DefaultResponder.reset(Harness)
      Probe.settle()
      Check.equal(table.concat(listed or {}, "|"), "Count|Self Time (ms)+|Total Time (ms)")
      Check.equal(table.concat(headerNames(panel), "|"), "Function|Count|Self Time (ms)")
      PeliscaApp.preferences:set(panel:prefKey("count"), false)
    end,
  },
}
