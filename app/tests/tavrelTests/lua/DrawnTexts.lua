-- The texts a grab of the main window drew, in client coordinates: those in a rectangle, and the ones cut (by an
-- ellipsis or by their view's edge) or overlapping another.
local Check = require "tests.Check"
local FormatUtils = require "util.FormatUtils"

local DrawnTexts = {}

DrawnTexts.ellipsis = "\226\128\166"

-- A grab of the main window, whose client area is clientHeight high, written to path ("" writes none), or with a node
-- of the node's own window alone (a docked panel's); the texts its paint drew whose middle lies in the rectangle of
-- the client area, their boxes moved into client coordinates (the main window holds the menu bar above the client
-- area).
function DrawnTexts.inside(path, clientHeight, left, top, width, height, node)
  local grabbed, texts, _, windowHeight = Harness.grabTexts(path, node, node ~= nil)
  Check.isTrue(grabbed, "the window was grabbed")
  local menuBar = (windowHeight or 0) - clientHeight
  local inside = {}
  for _, text in ipairs(texts) do
    text.top = text.top - menuBar
    local x, y = text.left + text.width / 2, text.top + text.height / 2
    if text.text:match("%S") and x >= left and x < left + width and y >= top and y < top + height then
      inside[#inside + 1] = text
    end
  end
  return inside
end

-- Whether two boxes share more than a pixel's rounding.
local function overlap(a, b)
  return a.left < b.left + b.width - 1 and b.left < a.left + a.width - 1 and a.top < b.top + b.height - 1
    and b.top < a.top + a.height - 1
end

function DrawnTexts.describe(text)
  return string.format("\"%s\" at %g,%g %gx%g", text.text, text.left, text.top, text.width, text.height)
end

-- Whether the text lost part of itself to its view's edge: drawn (in the default size or larger) narrower than it
-- measures in the default size.
function DrawnTexts.clipped(text)
  return text.width < FormatUtils.measureStringWidth(text.text) - 1
end

-- The cut texts and the overlapping pairs, "" when there are none; a static text too narrow for its text ends in an
-- ellipsis. With only, just the texts only(text) holds for are read, each against every text.
function DrawnTexts.faults(texts, only)
  local found = {}
  for i, text in ipairs(texts) do
    if not only or only(text) then
      if text.text:find(DrawnTexts.ellipsis, 1, true) or DrawnTexts.clipped(text) then
        found[#found + 1] = "cut " .. DrawnTexts.describe(text)
      end
      for j, other in ipairs(texts) do
        if (j > i or (only and not only(other))) and overlap(text, other) then
          found[#found + 1] = "overlap " .. DrawnTexts.describe(text) .. " " .. DrawnTexts.describe(other)
        end
      end
    end
  end
  return table.concat(found, "; ")
end

return DrawnTexts
