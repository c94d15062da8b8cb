-- The trace log over stand-in queries and a stand-in editor: its text and line records, selections carried to the
-- next text, time stamps switched, the placeholder without traces, going to the frames of selected lines.
local Check = require "tests.Check"
local Runs = require "tests.Runs"
local TraceText = require "panels.userData.TraceText"
local TraceLogPanel = require "panels.userData.TraceLogPanel"
local FormatUtils = require "util.FormatUtils"

-- The editor's calls that the panel makes, keeping its text, selection and focus.
local function newEditor()
  local editor = {text = "", shown = false, focus = true, documents = 0, released = 0}
  function editor:CreateDocument() self.documents = self.documents + 1 return {serial = self.documents} end
  function editor:SetDocument(document) self.document = document end
  function editor:ReleaseDocument() self.released = self.released + 1 end
  function editor:SetText(text) self.text = text self.selection = nil end
  function editor:SetSelection(a, b) self.selection = {a, b} end
  function editor:GetSelection()
    if self.selection then return self.selection[1], self.selection[2] end
  end
  function editor:GetScrollPosition() return 0 end
  function editor:UI_Show(show) self.shown = show end
  function editor:GetFocus() return self.focus end
  function editor:CanCopy() return self.selection ~= nil end
  function editor:SelectAll() self.selection = {0, #self.text} end
  -- Other editor calls do nothing.
  setmetatable(editor, {__index = function(_, key)
    if key:match("^%u") then return function() end end
  end})
  return editor
end

local function withStandIns(traces, f)
  local saved = {TelemetryRun.queryTracesForFrame, TelemetryRun.getFrameAtTime}
  local queries = {}
  TelemetryRun.queryTracesForFrame = function(runId, name, first, last)
    queries[#queries + 1] = {runId, name, first, last}
    return traces[first .. "-" .. last] or {}
  end
  TelemetryRun.getFrameAtTime = function(_, time) return math.floor(time / 1000) + 1 end
  local ok, failure = pcall(f, queries)
  TelemetryRun.queryTracesForFrame, TelemetryRun.getFrameAtTime = saved[1], saved[2]
  if not ok then
    error(failure, 0)
  end
end

local function setStamps(on)
  PeliscaApp.preferences:set(TraceLogPanel.showTimestampsKey, on, true)
end

-- A panel over the stand-in editor on a current run of four frames, frames first..last selected.
local function panelOn(first, last)
  local runManager = Runs.clear()
  local run = runManager:addRun(Runs.make(4, {{frame = 2, type = "char", name = ".qvx.name", value = "movie.qvx"}}))
  runManager:updatePendingRuns()
  runManager:setCurrentRun(run.id)
  run.navigationState:setSelection(first, last)
  local panel = TraceLogPanel:new()
  panel.editor = newEditor()
  return panel, run
end

local traces = {
  {trace = "boot", timestamp = 500},
  {trace = "tick a", timestamp = 1500},
  {trace = "tick b", timestamp = 1500},
  {trace = "d\195\169j\195\160 vu", timestamp = 2500},
}

return {
  {
    name = "lines, byte ranges and places among equal time stamps",
    run = function()
      local text, lookup = TraceText.build(traces, false)
      Check.equal(text, "boot\ntick a\ntick b\nd\195\169j\195\160 vu")
      Check.same(lookup[2], {startChar = 5, endChar = 12, timestamp = 1500, tsOffset = 0})
      Check.same(lookup[3], {startChar = 12, endChar = 19, timestamp = 1500, tsOffset = 1})
      Check.equal(lookup[4].endChar - lookup[4].startChar, 10, "bytes, not letters, and the line end")
      local stamped = TraceText.build({traces[2]}, true)
      Check.equal(stamped, "[" .. FormatUtils.msToRulerLabel(1.5) .. "] tick a")
    end,
  },
  {
    name = "the selected lines: the one holding the start and the last starting before the end",
    cases = {
      {range = {6, 8}, lines = {2, 2}},
      {range = {6, 14}, lines = {2, 3}},
      {range = {12, 12}, lines = {3, 3}},
      {range = {0, 5}, lines = {1, 1}},
      {range = {2, 40}, lines = {1, 4}},
    },
    run = function(case)
      local _, lookup = TraceText.build(traces, false)
      local first, last = TraceText.linesOfSelection(lookup, case.range[1], case.range[2])
      local index = {}
      for i, line in ipairs(lookup) do index[line] = i end
      Check.same({index[first], index[last]}, case.lines)
    end,
  },
  {
    name = "a selection in the second of two equal time stamps is found again in another text",
    run = function()
      local _, lookup = TraceText.build(traces, false)
      local carried = TraceText.remember(lookup[3], lookup[3], 14, 17)
      local nextTraces = {traces[2], traces[3]}
      local text, _, start, finish = TraceText.build(nextTraces, false, carried)
      Check.equal(text:sub(start + 1, finish), "ck ")
      Check.equal(start, 9, "in the second line, not the first")
    end,
  },
  {
    name = "going to frames selects the frames of the first and last selected lines and keeps the selected text",
    run = function()
      local panel, run = panelOn(1, 4)
      withStandIns({["1-4"] = traces, ["2-3"] = {traces[2], traces[3], traces[4]}}, function(queries)
        setStamps(false)
        panel:handleModelChanged()
        Check.same(queries[1], {run.id, ".trace", 1, 4})
        Check.equal(panel.editor.shown, true)
        -- As connected: a selection of frames rebuilds the text at once.
        local listeners = PeliscaApp.runManager.listeners
        local id = listeners:add("selection", function() panel:handleModelChanged() end)
        panel.editor:SetSelection(7, 22)
        local ok, failure = pcall(panel.crop, panel)
        listeners:remove(id)
        Check.isTrue(ok, failure)
        Check.same({run.navigationState.selectionStart, run.navigationState.selectionEnd}, {2, 3},
          "getFrameAtTime of the lines' time stamps")
        Check.equal(panel.editor.text:sub(panel.editor.selection[1] + 1, panel.editor.selection[2]),
          "ck a\ntick b\nd\195\169", "the same text selected in the frames' traces")
        Check.equal(panel.prevSelection, nil, "then forgotten")
      end)
    end,
  },
  {
    name = "switching time stamps clears the saved selection; frames without traces show the placeholder",
    run = function()
      local panel, run = panelOn(1, 4)
      withStandIns({["1-4"] = traces}, function()
        setStamps(false)
        panel:handleModelChanged()
        panel.editor:SetSelection(1, 3)
        panel:saveState()
        Check.same({run.traceLogPanelState.selectionStart, run.traceLogPanelState.selectionEnd}, {1, 3})
        setStamps(true)
        panel:handlePreferenceChanged(TraceLogPanel.showTimestampsKey, "TraceLog")
        Check.equal(run.traceLogPanelState.selectionStart, nil, "cleared")
        Check.equal(panel.editor.selection, nil, "nothing selected in the stamped text")
        Check.isTrue(panel.editor.text:find("^%[") ~= nil, "stamped")
        run.navigationState:setSelection(2, 2)
        panel:handleModelChanged()
        Check.same({panel.editor.shown, #panel.traceLookup}, {false, 0})
        setStamps(false)
      end)
    end,
  },
  {
    name = "copy and Select All only while the editor has the focus",
    run = function()
      local panel = panelOn(1, 4)
      withStandIns({["1-4"] = traces}, function()
        panel:handleModelChanged()
        panel.editor:SetSelection(0, 2)
        Check.same({panel:isCopyEnabled(), panel:canSelectAll()}, {true, true})
        panel.editor.focus = false
        Check.same({panel:isCopyEnabled(), panel:canSelectAll()}, {false, false})
        panel:selectAll()
        Check.same(panel.editor.selection, {0, 2}, "not selected without the focus")
      end)
    end,
  },
}
