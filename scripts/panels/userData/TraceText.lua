-- The trace log's text: one line per trace, optionally time-stamped, with the character range, time stamp and
-- place among equal time stamps of each line; and selections carried from one text to the next by those places.
-- Characters are byte offsets of the UTF-8 text from 0, as the editor counts them.
local FormatUtils = require "util.FormatUtils"

local TraceText = {}

local function stamp(timestamp)
  return "[" .. FormatUtils.msToRulerLabel(timestamp / 1000) .. "] "
end

local Builder = {}
Builder.__index = Builder

-- A builder of the text of traces ({trace, timestamp} each) in pieces; with a carried selection (see remember), it
-- finds where its start and end fall in the new text.
function TraceText.builder(traces, showTimestamps, carried)
  return setmetatable({traces = traces, showTimestamps = showTimestamps, carried = carried, lines = {}, lookup = {},
    nextIndex = 1, position = 0, previousTime = nil, tsOffset = 0}, Builder)
end

-- Makes up to count more lines; true once every line is made.
function Builder:step(count)
  local traces, lines, lookup, carried = self.traces, self.lines, self.lookup, self.carried
  local position, previousTime, tsOffset = self.position, self.previousTime, self.tsOffset
  local last = math.min(#traces, self.nextIndex + count - 1)
  for i = self.nextIndex, last do
    local entry = traces[i]
    local timestamp = entry.timestamp
    local line = (self.showTimestamps and stamp(timestamp) or "") .. tostring(entry.trace)
    tsOffset = (timestamp == previousTime) and tsOffset + 1 or 0
    previousTime = timestamp
    lines[i] = line
    lookup[i] = {startChar = position, endChar = position + #line + 1, timestamp = timestamp, tsOffset = tsOffset}
    if carried then
      if timestamp == carried.startTime and tsOffset == carried.startTSOffset then
        self.foundStart = position + carried.startOffset
      end
      if timestamp == carried.endTime and tsOffset == carried.endTSOffset then
        self.foundEnd = position + carried.endOffset
      end
    end
    position = position + #line + 1
  end
  self.nextIndex, self.position, self.previousTime, self.tsOffset = last + 1, position, previousTime, tsOffset
  return self.nextIndex > #traces
end

-- The text, its line records {startChar, endChar, timestamp, tsOffset}, and the characters where the carried
-- selection's start and end were found again, or nil.
function Builder:result()
  return table.concat(self.lines, "\n"), self.lookup, self.foundStart, self.foundEnd
end

-- The text of the lines first to last made so far.
function Builder:linesText(first, last)
  return table.concat(self.lines, "\n", first, last)
end

-- The whole text at once (see Builder:result).
function TraceText.build(traces, showTimestamps, carried)
  local builder = TraceText.builder(traces, showTimestamps, carried)
  builder:step(#traces)
  return builder:result()
end

-- The records of the first line holding the selection's start and of the last line starting before its end.
function TraceText.linesOfSelection(lookup, selectionStart, selectionEnd)
  local first, last
  for _, line in ipairs(lookup) do
    if not first and selectionStart >= line.startChar and selectionStart < line.endChar then
      first = line
    end
    if line.startChar < selectionEnd or (line.startChar == selectionEnd and line == first) then
      last = line
    end
  end
  return first, last or first
end

-- The selection relative to its lines, to be found again in another text.
function TraceText.remember(first, last, selectionStart, selectionEnd)
  return {startTime = first.timestamp, startOffset = selectionStart - first.startChar, startTSOffset = first.tsOffset,
    endTime = last.timestamp, endOffset = selectionEnd - last.startChar, endTSOffset = last.tsOffset}
end

return TraceText
