-- Text colours that read over their fills: the contrast of two colours, and a colour moved towards white or black,
-- its hue kept, until it stands out from a fill.
local ColorRGBA = require "vellam.ColorRGBA"

local ColorContrast = {}

-- The ratio every text keeps to the fill it is drawn on, with a little room for the rounding to whole pixel values.
ColorContrast.readableRatio = 4.6

local function linear(channel)
  return channel <= 0.04045 and channel / 12.92 or ((channel + 0.055) / 1.055) ^ 2.4
end

-- The relative luminance of an opaque colour, from 0 (black) to 1 (white).
function ColorContrast.luminance(colour)
  return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue)
end

-- The contrast ratio of two opaque colours, from 1 (alike) to 21 (black and white).
function ColorContrast.ratio(a, b)
  local la, lb = ColorContrast.luminance(a), ColorContrast.luminance(b)
  return (math.max(la, lb) + 0.05) / (math.min(la, lb) + 0.05)
end

local function mix(from, to, share)
  return ColorRGBA.new(from.red + (to.red - from.red) * share, from.green + (to.green - from.green) * share,
    from.blue + (to.blue - from.blue) * share, 1)
end

-- The colour as it shows over the fill: its own where opaque.
local function over(colour, fill)
  local alpha = colour.alpha or 1
  return alpha >= 1 and colour or mix(fill, colour, alpha)
end

local function readable(colour, fill)
  local shown = over(colour, fill)
  if ColorContrast.ratio(shown, fill) >= ColorContrast.readableRatio then
    return colour
  end
  local white, black = ColorRGBA.new(1, 1, 1, 1), ColorRGBA.new(0, 0, 0, 1)
  local towards = ColorContrast.ratio(white, fill) >= ColorContrast.ratio(black, fill) and white or black
  -- The least share of white or black that reads: the fewer, the more of the colour is kept.
  local low, high = 0, 1
  for _ = 1, 16 do
    local share = (low + high) / 2
    if ColorContrast.ratio(mix(shown, towards, share), fill) >= ColorContrast.readableRatio then
      high = share
    else
      low = share
    end
  end
  return mix(shown, towards, high)
end

-- Colours asked for again over the same fill come from here; colours no longer used leave it.
local known = setmetatable({}, {__mode = "k"})

-- The colour a text of the colour takes over the opaque fill: the colour itself when it stands out by the readable
-- ratio, else (opaque) that colour moved towards white or black, whichever stands out more from the fill, just far
-- enough to. Without a colour, none.
function ColorContrast.readableOn(colour, fill)
  if not colour then
    return nil
  end
  local byFill = known[colour]
  if not byFill then
    byFill = setmetatable({}, {__mode = "k"})
    known[colour] = byFill
  end
  local found = byFill[fill]
  if not found then
    found = readable(colour, fill)
    byFill[fill] = found
  end
  return found
end

return ColorContrast
