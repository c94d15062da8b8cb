-- A static text acting as a button, driven by the mouse through a window: its colours and its callback.
local Check = require "tests.Check"
local ControlUtils = require "util.ControlUtils"
local RectF32 = require "vellam.RectF32"
local qc = require "qellua.qelcontrols"
local H = rawget(_G, "Harness") or Driver

-- The text at 20, 20 (60 by 20) in a window, made a button whose colours are the names given; the colours set on
-- the text and the callback's calls are logged while run(root, text, log) runs.
local function withButton(run)
  local root = H.newWindow(200, 100)
  local text = qc.NewStaticText()
  text:SetLabelText("Open")
  root:ChildPushBack(text)
  text:UI_SetLocalRectF(RectF32.new(20, 20, 60, 20))
  H.pump()
  local log = {colors = {}, presses = 0}
  function log.last()
    return log.colors[#log.colors]
  end
  local colors = {normal = {red = 0, green = 0, blue = 0, alpha = 1}, rollover = {red = 0, green = 0, blue = 1, alpha = 1},
    pressed = {red = 1, green = 0, blue = 0, alpha = 1}}
  local names = {}
  for name, color in pairs(colors) do
    names[color] = name
  end
  local methods = getmetatable(text).__index
  local setColor = methods.SetCustomTextColor
  methods.SetCustomTextColor = function(node, color)
    if rawequal(node, text) then
      log.colors[#log.colors + 1] = names[color] or tostring(color)
    end
    return setColor(node, color)
  end
  local ok, message = pcall(function()
    ControlUtils.makeStaticTextActLikeButton(text, colors.normal, colors.rollover, colors.pressed,
      function() log.presses = log.presses + 1 end)
    run(root, text, log)
  end)
  methods.SetCustomTextColor = setColor
  root:UI_Show(false)
  if not ok then
    error(message, 0)
  end
end

return {
  {
    name = "rollover on entering, normal on leaving, through the window's moves",
    run = function() withButton(function(root, text, log)
      Check.equal(log.last(), "normal")
      H.move(text, 10, 10)
      Check.equal(log.last(), "rollover")
      H.move(text, 30, 12)
      Check.equal(log.last(), "rollover")
      H.move(root, 150, 80)
      Check.equal(log.last(), "normal")
      local count = #log.colors
      H.move(root, 160, 80)
      Check.equal(#log.colors, count, "no colour set while away")
      H.move(text, 5, 5)
      Check.equal(log.last(), "rollover")
      Check.equal(log.presses, 0)
    end) end,
  },
  {
    name = "a press shows pressed, follows the mouse in and out, and calls back only when released over the text",
    cases = {
      {name = "released inside", path = {{text = true, 30, 10, "pressed"}, {text = false, 150, 80, "normal"},
        {text = true, 40, 10, "pressed"}}, release = {text = true, 40, 10}, color = "rollover", presses = 1},
      {name = "released outside", path = {{text = false, 150, 80, "normal"}}, release = {text = false, 150, 80},
        color = "normal", presses = 0},
    },
    run = function(case) withButton(function(root, text, log)
      H.move(text, 10, 10)
      H.press(text, 10, 10)
      Check.equal(log.last(), "pressed")
      for i, step in ipairs(case.path) do
        H.move(step.text and text or root, step[1], step[2])
        Check.equal(log.last(), step[3], "step " .. i)
      end
      H.release(case.release.text and text or root, case.release[1], case.release[2])
      Check.equal(log.last(), case.color)
      Check.equal(log.presses, case.presses)
      -- After the release the text still follows the mouse.
      H.move(text, 10, 10)
      Check.equal(log.last(), "rollover")
      H.move(root, 180, 90)
      Check.equal(log.last(), "normal")
    end) end,
  },
  {
    name = "other buttons leave the text as it is",
    run = function() withButton(function(_, text, log)
      H.move(text, 10, 10)
      H.press(text, 10, 10, 0, "right")
      H.release(text, 10, 10, 0, "right")
      Check.equal(log.last(), "rollover")
      Check.equal(log.presses, 0)
    end) end,
  },
}
