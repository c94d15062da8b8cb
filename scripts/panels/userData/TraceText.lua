-- The trace log's text: one line per trace, optionally time-stamped, with the character range, time stamp and
-- place among equal time stamps of each line; and selections carried from one text to the next by those places.
-- Characters are byte offsets of the UTF-8 text from 0, as the editor counts them.
local FormatUtils = require "util.FormatUtils"

local TraceText = {}

local function stamp(timestamp)
  return "[" .. FormatUtils.msToRulerLabel(timestamp / 1000) .. "] "
end

-- The text of traces ({trace, timestamp} each) and its line records {startChar, endChar, timestamp, tsOffset};
-- with a carried selection (see remember), the characters where its start and end are found again, or nil.
function TraceText.build(traces, showTimestamps, carried)
  local lines, lookup = {}, {}
  local position, previousTime, tsOffset = 0, nil, 0
  local foundStart, foundEnd
  for i, entry in ipairs(traces) do
    local timestamp = entry.timestamp
    local line = (showTimestamps and stamp(timestamp) or "") .. tostring(entry.trace)
    tsOffset = (timestamp == previousTime) and tsOffset + 1 or 0
    previousTime = timestamp
    lines[i] = line
    lookup[i] = {startChar = position, endChar = position + #line + 1, timestamp = timestamp, tsOffset = tsOffset}
    if carried then
      if timestamp == carried.startTime and tsOffset == carried.startTSOffset then
        foundStart = position + carried.startOffset
      end
      if timestamp == carried.endTime and tsOffset == carried.endTSOffset then
        foundEnd = position + carried.endOffset
      end
    end
    position = position + #line + 1
  end
  return table.concat(lines, "\n"), lookup, foundStart, foundEnd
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
