-- The sampler, memory and trace-log panels over the capture on the command line (bench_sample_panels writes it):
-- each panel's tree or text made for every frame and painted, beside its query alone; milliseconds of wall time,
-- median of three. A probe of the program:
--   pelisca --testtype probe --testsuite bench/scripts/sample_panels.lua CAPTURE
local repeats = 3

local function median(samples)
  table.sort(samples)
  return samples[math.ceil(#samples / 2)]
end

-- Milliseconds of f, median of three, and of its first call; prepare runs untimed before each.
local function time(f, prepare)
  local samples = {}
  for i = 1, repeats do
    if prepare then
      prepare()
    end
    collectgarbage("collect")
    local start = Harness.now()
    f()
    samples[i] = (Harness.now() - start) * 1000
  end
  local first = samples[1]
  return median(samples), first
end

-- The query's median and its first call, which finds nothing the run kept from an earlier one.
local function reportQuery(name, ms, first)
  print(string.format("  %-52s %9.1f ms   (first call %.1f ms)", name, ms, first))
end

local function report(name, ms, base)
  print(string.format("  %-52s %9.1f ms%s", name, ms, base and string.format("   x%.2f of the query alone", ms / base)
    or ""))
end

local function release(tree)
  if tree then
    tree:release()
  end
end

if not Probe.waitRuns(1, 600) then
  print("the capture made no run")
  os.exit(1)
end
local runManager = PeliscaApp.runManager
local run = runManager:currentRun()
local first, last = 1, run.runData.numFrames
Probe.select(first, last)
print(string.format("%d frames selected", last - first + 1))

-- The panel's tree made afresh for the selection (its saved state dropped) and the tab painted.
local function shown(Panel, stateKey)
  local panel = Panel.instance
  return function()
    run[stateKey] = nil
    panel:updateTree()
    Harness.paint()
  end
end

local function open(tabType)
  require("ui.WorkspaceUtils").jumpToTab(tabType)
  Probe.settle()
end

local preferences = PeliscaApp.preferences
print("sampler, bottom-up:")
preferences:set("Tree.sampler.inverted", true)
open("Sampler")
local SamplerPanel = require "panels.callTree.SamplerPanel"
local query, cold = time(function() release(TelemetryRun.querySamplesForFrame(run.id, first, last, nil, true, true)) end)
reportQuery("querySamplesForFrame alone", query, cold)
report("the panel's tree made, bound and painted", time(shown(SamplerPanel, "samplerPanelState")), query)
print(string.format("  %d samples, %d rows at the top", SamplerPanel.instance.callTreeRoot.count or 0,
  #SamplerPanel.instance.treeDisplay:GetTopLevelRows()))

print("memory allocations, top-down:")
open("MemoryAllocations")
local MemoryAllocationsPanel = require "panels.callTree.MemoryAllocationsPanel"
query, cold = time(function()
  release(TelemetryRun.queryMemorySamplesForFrame(run.id, first, last, nil, false, false, true, false))
end)
reportQuery("queryMemorySamplesForFrame alone", query, cold)
report("the panel's tree made, bound and painted", time(shown(MemoryAllocationsPanel, "memoryallocationsPanelState")),
  query)
print(string.format("  %d allocations", MemoryAllocationsPanel.instance.callTreeRoot.cumulativeAllocations or 0))

print("trace log:")
open("TraceLog")
local TraceLogPanel = require "panels.userData.TraceLogPanel"
local TraceText = require "panels.userData.TraceText"
local traces
query, cold = time(function() traces = TelemetryRun.queryTracesForFrame(run.id, ".trace", first, last) end)
print(string.format("  %d traces", #traces))
reportQuery("queryTracesForFrame alone", query, cold)
report("the text built alone", time(function() TraceText.build(traces, true) end), query)
local panel = TraceLogPanel.instance
local function fresh()
  preferences:set("TraceLog.showTimestamps", true, true)
  run.traceLogPanelState = nil
end
-- In one piece, as a log of at most wholeLines lines is made: the window waits for all of it.
local wholeLines = TraceLogPanel.wholeLines
TraceLogPanel.wholeLines = math.huge
report("the stamped text made and shown in one piece, painted", time(function()
  panel:handleModelChanged()
  Harness.paint()
end, fresh), query)
TraceLogPanel.wholeLines = wholeLines
-- In slices: the whole time to the shown text, and the longest wait of the probe's turns (the window's longest
-- freeze: the query and the first slice, a slice, or the text put into the editor).
local longest, total = {}, {}
for i = 1, repeats do
  fresh()
  collectgarbage("collect")
  local start = Harness.now()
  panel:handleModelChanged()
  local turn, gap = Harness.now(), Harness.now() - start
  while panel.textPending do
    Harness.pump()
    gap = math.max(gap, Harness.now() - turn)
    turn = Harness.now()
  end
  Harness.paint()
  gap = math.max(gap, Harness.now() - turn)
  longest[i], total[i] = gap * 1000, (Harness.now() - start) * 1000
end
report("the same text made in slices, to the shown text", median(total), query)
report("the longest the window waited meanwhile", median(longest), query)
print(string.format("  %d editor lines", panel.editor:GetLineCount()))
os.exit(0)
