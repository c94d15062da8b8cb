-- The main window as a fresh HOME first shows it: the built-in layout's strips, frames, tabs and fronts.
-- Runs first in the suite (name order), before any case changes the layout.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Workspace = require "qellua.qelWorkspace"
local WorkspaceUtils = require "ui.WorkspaceUtils"

-- The visible frames, their tabs in order, the first in front.
local frames = {
  {"TimeSeries"},
  {"FrameStats", "SessionStats", "TraceLog"},
  {"Sampler", "MemoryAllocations", "RedrawnRegions", "Quelt3dRendering"},
  {"MetricSummary", "MetricSequence"},
}

-- Where the tab's page is once it is in front (a tab behind another has no room).
local function placeOf(tabType)
  local tab = Workspace.FindFirstTabByType(tabType)
  Check.isTrue(tab ~= nil, tabType .. " has a tab")
  local roomy = function() return tab:UI_GetLocalRectF().width > 50 and tab:UI_GetLocalRectF().height > 50 end
  Check.isTrue(Waiting.on(roomy), tabType .. " has room: " .. tostring(tab:UI_GetLocalRectF()))
  return tab:UI_GetLocalRectF()
end

return {
  {
    name = "the strips at the top and the left edge hold the session strip and the sessions side bar",
    run = function()
      for position, tabType in pairs({[1] = "SessionManager", [2] = "Configuration"}) do
        local element = Workspace.GetStaticElement(position)
        Check.isTrue(element ~= nil, tabType .. " is at the edge " .. position)
        Check.equal(element:GetTabType(), tabType)
        local rect = element:UI_GetLocalRectF()
        Check.isTrue(rect.width > 0 and rect.height > 0, tabType .. " has room: " .. tostring(rect))
      end
      Check.equal(Workspace.GetMainTLWBounds().width, 1471, "the window's saved width")
    end,
  },
  {
    name = "four frames hold the layout's tabs, each first tab in front",
    run = function()
      for _, tabs in ipairs(frames) do
        for position, tabType in ipairs(tabs) do
          local shown, front = Workspace.TabIsShown(tabType)
          Check.isTrue(shown, tabType .. " is shown")
          Check.equal(front, position == 1, tabType .. " in front")
        end
      end
      local corners = {}
      for index, tabs in ipairs(frames) do
        local first = placeOf(tabs[1])
        corners[index] = first
        for position = 2, #tabs do
          WorkspaceUtils.jumpToTab(tabs[position])
          local rect = placeOf(tabs[position])
          Check.same({rect.width, rect.height}, {first.width, first.height}, tabs[position] .. " beside " .. tabs[1])
        end
        WorkspaceUtils.jumpToTab(tabs[1])
      end
      -- The splits' places: 0.5992 of the height to the upper frames, 0.4832 of the width to the left ones.
      local timeline, statistics, sampler, summary = corners[1], corners[2], corners[3], corners[4]
      Check.equal(statistics.width, timeline.width, "the statistics under the timeline")
      Check.equal(summary.width, sampler.width, "the summary under the sampler")
      Check.isTrue(timeline.height > statistics.height * 1.3, "the timeline is the taller: " .. tostring(timeline))
      Check.isTrue(sampler.height > summary.height * 1.3, "the sampler is the taller: " .. tostring(sampler))
      Check.isTrue(sampler.width > timeline.width, "the right frames are the wider: " .. tostring(sampler))
    end,
  },
  {
    name = "tabs the layout keeps hidden or closed are not shown",
    run = function()
      for _, tabType in ipairs({"Navigator", "ConsolePanel", "Quelt3dShaders", "Tracer", "HeapGraph", "Control"}) do
        Check.equal(Workspace.TabIsShown(tabType), false, tabType)
      end
    end,
  },
}
