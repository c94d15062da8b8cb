-- The file of $TIMELINE_LOAD_FILE opened with the Frame Timeline shown, to its first drawn frame-time column: prints
-- "open MS" (the open call's return) and "first column MS" (the first paint of the frame-time chart with a frame),
-- both from the open's start in wall-clock milliseconds, and each again as "... processor MS" in the process's
-- processor time. With $TIMELINE_LOAD_HIDDEN set the tab is closed first and only the open is timed. A probe of the
-- program:
--   TIMELINE_LOAD_FILE=FILE pelisca --testtype probe --testsuite bench/scripts/timeline_load.lua
local path = os.getenv("TIMELINE_LOAD_FILE")
if not path then
  error("no TIMELINE_LOAD_FILE")
end

Probe.show("TimeSeries")
local strip = require("panels.timeSeries.TimeSeriesPanel").testInstance.activitySummaryView
local drawn, drawnProcessor
local draw = strip.drawChartOn
function strip:drawChartOn(context, width, height)
  draw(self, context, width, height)
  if not drawn and self.numFrames > 0 and self:getFramesInView() then
    drawn, drawnProcessor = Harness.now(), os.clock()
  end
end
-- The strip's chart view calls the function it was bound to; it is bound again through the field.
strip.chartView:BindQelOperation("uiDraw", function(context) strip:drawMainView(context, strip.drawChartOn) end)

local hidden = os.getenv("TIMELINE_LOAD_HIDDEN") ~= nil
if hidden then
  require("ui.WorkspaceUtils").closeTab("TimeSeries")
  Probe.settle()
  drawn, drawnProcessor = 0, 0
end

local start, startProcessor = Harness.now(), os.clock()
local opened = require("commands.FileCommands").openFile(path)
local returned, returnedProcessor = Harness.now(), os.clock()
local deadline = returned + 120
while not drawn and Harness.now() < deadline do
  Harness.pump()
  Harness.paint()
end
print(string.format("open %.1f", (returned - start) * 1000))
if hidden then
  print(string.format("open processor %.1f", (returnedProcessor - startProcessor) * 1000))
  os.exit(opened and 0 or 1)
end
print(string.format("first column %.1f", drawn and (drawn - start) * 1000 or -1))
print(string.format("open processor %.1f", (returnedProcessor - startProcessor) * 1000))
print(string.format("first column processor %.1f", drawn and (drawnProcessor - startProcessor) * 1000 or -1))
os.exit(opened and drawn and 0 or 1)
