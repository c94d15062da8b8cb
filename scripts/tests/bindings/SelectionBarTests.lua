-- The segmented selection bar: layout with its side dividers, the pictures of each button, preferences and mouse.
local Check = require "tests.Check"
local SelectionBar = require "panels.components.SelectionBar"
local MouseEvent = require "qelui.MouseEvent"
local RectF32 = require "vellam.RectF32"

-- Preferences as the bar uses them: get, and set that tells the bar's owner.
local function stubPreferences(values)
  local preferences = {values = values or {}, sets = {}}
  function preferences:get(key) return self.values[key] end
  function preferences:set(key, value)
    self.values[key] = value
    self.sets[#self.sets + 1] = key .. "=" .. tostring(value)
    if self.owner then self.owner:handlePropertyChanged(key, "Graphs") end
  end
  PeliscaApp = {preferences = preferences}
  return preferences
end

-- A bar of buttons a, b, c of widths 30, 40, 50; `hidden` names buttons that are not visible.
local function makeBar(centred, noDivider, hidden)
  stubPreferences({["Bar.b"] = true})
  local bar = SelectionBar.create(Driver.newWindow(300, 40), "Bar", centred, "Graphs", noDivider)
  for i, id in ipairs{"a", "b", "c"} do
    bar:addButton(id, id:upper(), id ~= "c", function() return not (hidden or {})[id] end)
    bar.options[i].width = 20 + 10 * i
  end
  return bar
end

local function frames(layout)
  local text = {}
  for _, key in ipairs{"leftDivider", "rightDivider"} do
    local rect = layout[key]
    text[#text + 1] = rect and string.format("%s %g+%g", key, rect.left, rect.width) or key .. " none"
  end
  for i = 1, 3 do
    local rect = layout.buttons[i]
    text[#text + 1] = rect and string.format("%d@%g+%g", i, rect.left, rect.width) or i .. " hidden"
  end
  return table.concat(text, ", ")
end

local tests = {}

tests[#tests + 1] = {
  name = "layout",
  cases = {
    {name = "left aligned", width = 200,
     frames = "leftDivider none, rightDivider none, 1@0+30, 2@30+41, 3@71+51"},
    {name = "centred with dividers on both sides, the odd pixel to the right", centred = true, width = 211,
     frames = "leftDivider 0+39, rightDivider 171+40, 1@44+30, 2@74+41, 3@115+51"},
    {name = "centred, 10 pixels a side: no dividers", centred = true, width = 152,
     frames = "leftDivider none, rightDivider none, 1@15+30, 2@45+41, 3@86+51"},
    {name = "centred without dividers allowed", centred = true, noDivider = true, width = 211,
     frames = "leftDivider none, rightDivider none, 1@44+30, 2@74+41, 3@115+51"},
    {name = "a hidden middle button", centred = true, width = 200, hidden = {b = true},
     frames = "leftDivider 0+54, rightDivider 145+55, 1@59+30, 2 hidden, 3@89+51"},
    {name = "all hidden, centred: dividers only", centred = true, width = 200, hidden = {a = true, b = true, c = true},
     frames = "leftDivider 0+95, rightDivider 104+96, 1 hidden, 2 hidden, 3 hidden"},
    {name = "narrower than the buttons", centred = true, width = 60,
     frames = "leftDivider none, rightDivider none, 1@0+30, 2@30+41, 3@71+51"},
  },
  run = function(case)
    local bar = makeBar(case.centred, case.noDivider, case.hidden)
    Check.equal(frames(bar:computeLayout(case.width, 20)), case.frames)
    bar:handleResize(RectF32.new(0, 0, case.width, 20))
    Check.equal(bar.leftDivider:UI_IsShown(), bar:computeLayout(case.width, 20).leftDivider ~= nil)
  end,
}

tests[#tests + 1] = {
  name = "pictures: caps at the ends, medians between, the state from the value and the hover",
  run = function()
    local bar = makeBar(true)
    Check.same({bar:imageNames(1)}, {"buttonbar_cap_left_up", "buttonbar_mid_up", "buttonbar_median_right_up"})
    Check.same({bar:imageNames(2)}, {"buttonbar_median_left_down", "buttonbar_mid_down", "buttonbar_median_right_down"})
    bar.hoverIndex = 3
    Check.same({bar:imageNames(3)}, {"buttonbar_median_left_hover", "buttonbar_mid_hover", "buttonbar_cap_right_hover"})
    bar.hoverIndex = 2
    Check.equal(bar:buttonState(2), "down", "down wins over hover")
  end,
}

tests[#tests + 1] = {
  name = "values: from the preferences, toggled by a press, reloaded for the bar's category only",
  run = function()
    local bar = makeBar(false)
    local preferences = PeliscaApp.preferences
    preferences.owner = bar
    bar:handleResize(RectF32.new(0, 0, 200, 20))
    Check.equal(bar:getState("a"), false)
    Check.equal(bar:getState("b"), true)
    Check.equal(bar:getState("missing"), nil)

    Driver.click(bar.options[1].button, 5, 5)
    Check.same(preferences.sets, {"Bar.a=true"})
    Check.equal(bar:getState("a"), true)
    Driver.click(bar.options[3].button, 5, 5)
    Check.same(preferences.sets, {"Bar.a=true"}, "a button that is not enabled ignores the mouse")

    Driver.move(bar.options[2].button, 5, 5)
    Check.equal(bar.hoverIndex, 2)

    preferences.values["Bar.a"] = false
    bar:handlePropertyChanged("Bar.a", "Other")
    Check.equal(bar:getState("a"), true)
    bar:handlePropertyChanged(nil, nil)
    Check.equal(bar:getState("a"), false)
  end,
}

return tests
