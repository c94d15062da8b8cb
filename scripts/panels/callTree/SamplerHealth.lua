-- The sampler's data quality: its status and messages from the sample count and the run, and the face that shows it.
local MathUtils = require "util.MathUtils"
local UIColors = require "ui.UIColors"

local SamplerHealth = {}

SamplerHealth.size = 14

local function text(key, ...)
  return PeliscaApp.localizer:localString(key, ...)
end

local function countMessage(n)
  return text("$$$/tavrel/app/SamplerPanel/HealthGoodMessage=The selection contains {1} samples.", n)
end

-- Run conditions that make every time inaccurate, in the order they are told.
local slowRunMessages = {
  {function(data) return data.isDebugPlayerBuild end,
    "$$$/tavrel/app/SamplerPanel/DebugBuildMessage=The current session is running in a debug build of the Vintar "
    .. "player, so function times are not accurate. To get better data, run your content in a release build."},
  {function(data) return data.isDebugQvx end,
    "$$$/tavrel/app/SamplerPanel/DebugQVXMessage=The current session is running a debug QVX, so function times are "
    .. "not accurate. To get better data, profile a release version of your QVX."},
  {function(data) return data.quelt3DRecordingEnabled and data.hasQuelt3DStatistics end,
    "$$$/tavrel/app/SamplerPanel/Quelt3DOnMessage=The current data settings have high overhead, so function times "
    .. "are not accurate. To get better data, disable \"Quelt3D Rendering\" and start a new session."},
}

-- The status ("healthGood", "healthMedium", "healthBad", or nil to draw nothing) and its messages for the root node
-- and the run data (either may be nil).
function SamplerHealth.status(root, runData)
  local n = root and root.count
  if not n then
    return nil, {}
  end
  for _, case in ipairs(slowRunMessages) do
    if runData and case[1](runData) then
      return "healthBad", {text(case[2]), countMessage(n)}
    end
  end
  if n > 0 and n < 25 then
    return "healthBad", {text("$$$/tavrel/app/SamplerPanel/HealthBadMessage=The selection contains very few samples "
      .. "({1}), so function times are not accurate. Select more to get better data.", n)}
  elseif n <= 0 then
    return "healthMedium", {text("$$$/tavrel/app/SamplerPanel/NoSampleMessage=The selection does not contain any "
      .. "samples. Either no Ombrel 3 was executing, or the selected time interval was too short.")}
  elseif n < 100 then
    return "healthMedium", {text("$$$/tavrel/app/SamplerPanel/HealthMediumMessage=The selection contains {1} "
      .. "samples, so function times may not be accurate. Consider selecting more frames to get better data.", n)}
  end
  return "healthGood", {countMessage(n)}
end

-- The face's centre and radius in a w x h box.
function SamplerHealth.geometry(w, h)
  return math.floor(w / 2), math.floor(h / 2), math.floor(math.min(w, h) / 2)
end

function SamplerHealth.isOver(x, y, w, h)
  local cx, cy, radius = SamplerHealth.geometry(w, h)
  return (MathUtils.cartesianToPolar(x, y, cx, cy)) <= radius
end

local function circle(context, x, y, radius, colour)
  local PointF32 = require "vellam.PointF32"
  local path = require("qellua.vellam.qelPathInterface").newPath(context)
  path:AddArc(PointF32.new(x, y), radius, 0, 360)
  path:ClosePath()
  context:GetSurface():FillPath(path, colour, 1)
  path:Release()
end

-- The mouth's path: a small circle while hovered, else a smile, a straight line or a frown (angles clockwise from +x).
local function mouth(context, status, hovered, cx, cy, radius)
  local PointF32 = require "vellam.PointF32"
  local path = require("qellua.vellam.qelPathInterface").newPath(context)
  if hovered then
    path:AddArc(PointF32.new(cx, cy + 3), 2, 0, 360)
  elseif status == "healthGood" then
    path:AddArc(PointF32.new(cx, cy), 0.6 * radius, 20, 140)
  elseif status == "healthMedium" then
    path:MoveTo(cx - 4, cy + 3)
    path:LineTo(cx + 4, cy + 3)
  else
    path:AddArc(PointF32.new(cx, cy + radius - 1), 0.6 * radius, -160, 140)
  end
  return path
end

function SamplerHealth.draw(context, w, h, status, hovered)
  local surface = context:GetSurface()
  if not (surface and status) then
    return
  end
  local cx, cy, radius = SamplerHealth.geometry(w, h)
  local dark = UIColors[status .. "Dark"]
  circle(context, cx, cy, radius, UIColors[status])
  circle(context, cx - 2.5, cy - 2.5, 1.5, dark)
  circle(context, cx + 2.5, cy - 2.5, 1.5, dark)
  local path = mouth(context, status, hovered, cx, cy, radius)
  local pen = require("qellua.vellam.PenInterface").newPen(context, dark, 2)
  surface:StrokePath(path, pen)
  pen:Release()
  path:Release()
end

return SamplerHealth
