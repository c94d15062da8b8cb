-- Labels and figures whole, read in the texts a grab of the window drew: the Summary's top area over ranges chosen
-- after a single frame (as a click and a Shift-click in the timeline choose them), and the Memory Allocations strip
-- with a filter label set from a Top Activities row. No text of the part looked at is cut (by an ellipsis or by its
-- view's edge) or overlaps another, and a value is drawn in the size of its label.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Support = require "mainwindow.Support"
local Probe = require "lua.Probe"
local DrawnTexts = require "lua.DrawnTexts"
local WorkspaceUtils = require "ui.WorkspaceUtils"

local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local StatsFixture = dofile(here .. "StatsFixture.lua")

local clientWidth, clientHeight = 1400, 900

local function textsIn(left, top, width, height)
  return DrawnTexts.inside((os.getenv("TMPDIR") or "/tmp") .. "/whole-labels.png", clientHeight, left, top, width,
    height)
end

local function textOf(texts, wanted)
  for _, text in ipairs(texts) do
    if text.text == wanted then
      return text
    end
  end
end

-- The Summary over a run of 100 frames: frame first alone, then first to last; its top area.
local function summaryTop(case)
  local durations = {}
  for i = 1, 100 do
    durations[i] = 33333
  end
  local run = StatsFixture.current(durations, {{frame = 2, type = "int", name = ".qvx.rate", value = 33333}})
  local panel = StatsFixture.open("FrameStatsPanel")
  StatsFixture.select(run, case.first, case.first)
  StatsFixture.select(run, case.first, case.last)
  Probe.settle()
  local left, top, width = Harness.clientRect(panel.node)
  return {left, top, width, panel.topHeight}
end

-- Memory Allocations over a profiled capture, filtered by a Top Activities row; its strip above the header.
local function memoryStrip()
  local run = Support.openProfiled("wholeLabels", 12)
  run.navigationState:selectAll()
  local Panel = require "panels.callTree.MemoryAllocationsPanel"
  WorkspaceUtils.jumpToTab(Panel.tabType)
  local panel = Waiting.on(function() return Panel.instance and Panel.instance.connected and Panel.instance end)
  Check.isTrue(panel, "Memory Allocations is shown")
  run.navigationState:setSamplerFilter({panel = "summary", filterMetric = "Kesh.draw", rowID = 2})
  Check.isTrue(Waiting.on(function()
    Harness.pump()
    return panel.filterMetric == "Kesh.draw" and panel.pendingDataFunction == nil and panel.filterLabel:UI_IsShown()
  end), "the filter label shows")
  Probe.settle()
  local left, _, width = Harness.clientRect(panel.tabPanel:GetAsNode())
  local _, top, _, height = Harness.clientRect(panel.filterButton)
  return {left, top, width, height}
end

return {
  {
    name = "every label and figure is whole and none overlaps another",
    cases = {
      {name = "Summary, frames 1 - 100", first = 1, last = 100, area = summaryTop, sameSize = {"Target"}},
      {name = "Summary, frames 1 - 2", first = 1, last = 2, area = summaryTop, sameSize = {"Target"}},
      {name = "Summary, frames 20 - 54", first = 20, last = 54, area = summaryTop, sameSize = {"Target"}},
      {name = "Memory Allocations with a filter label", area = memoryStrip, whole = {"Kesh.draw"}},
    },
    run = function(case)
      Check.isTrue(Probe.window(clientWidth, clientHeight), "resized")
      local texts = textsIn(unpack(case.area(case)))
      Check.isTrue(#texts > 2, "texts in the area")
      Check.equal(DrawnTexts.faults(texts), "")
      for _, wanted in ipairs(case.whole or {}) do
        Check.isTrue(textOf(texts, wanted), wanted .. " shown")
      end
      -- The value beside the label, drawn in the label's size.
      for _, label in ipairs(case.sameSize or {}) do
        local labelText = textOf(texts, label)
        Check.isTrue(labelText, label .. " shown")
        local value
        for _, text in ipairs(texts) do
          if labelText and text ~= labelText and math.abs(text.top + text.height - labelText.top - labelText.height) < 4
            and text.left > labelText.left then
            value = value or text
          end
        end
        Check.isTrue(value, "a value beside " .. label)
        Check.isTrue(value and math.abs(value.height - labelText.height) <= 1,
          value and string.format("%s %g high beside %s %g high", value.text, value.height, label, labelText.height))
      end
    end,
  },
}
