-- Timecode hot texts with script conversions: typed text read by the parser and clamped, the value shown by the
-- formatter, the in-place editor's life and script timers on the control.
local Check = require "tests.Check"
local Waiting = require "tests.Waiting"
local qc = require "qellua.qelcontrols"

local function format(value)
  return string.format("%.0f", value)
end

-- A focused timecode in a new window, with the formatter above and the parser given.
local function placed(parser)
  local root = Driver.newWindow(300, 100)
  local timecode = qc.NewHotTextTimecode()
  timecode:UI_SetLocalRectF{left = 10, top = 10, width = 120, height = 24}
  root:ChildPushBack(timecode)
  timecode:SetValueToStringFunction(format)
  if parser then
    timecode:SetStringToValueFunction(parser)
  end
  Check.isTrue(timecode:UI_GainKeyboardFocus(0), "focused")
  return timecode, root
end

local function editor(timecode)
  return timecode:ChildGet(1)
end

-- The editor lingers a second after the edit ends.
local kLinger = 1.0

-- The editor of an edit that ended at `ended` is still there after half its time, when the machine let the check
-- come early enough to mean anything (timers may fire a little early), and goes after it.
local function lingers(timecode, ended)
  Driver.pump(kLinger / 2)
  if Driver.now() - ended < kLinger * 0.8 then
    Check.equal(timecode:ChildSize(), 1, "the editor lingers")
  end
  Check.isTrue(Waiting.on(function() return timecode:ChildSize() == 0 end), "the editor went")
end

local tests = {}

tests[#tests + 1] = {
  name = "a new timecode shows 0 and is wrapped as a timecode",
  run = function()
    local timecode = qc.NewHotTextTimecode()
    Check.equal(timecode:GetNumericValue(), 0)
    Check.equal(timecode:GetLabelText(), "0")
    Check.isTrue(not timecode:IsEditingInPlace(), "not editing")
    Check.equal(getmetatable(timecode), debug.getregistry().qelHotTextTimecode)
  end,
}

tests[#tests + 1] = {
  name = "typing opens the editor with the character; Enter stores the parsed value and the editor goes a second later",
  run = function()
    local timecode = placed(function(text) return tonumber(text) * 1000 end)
    Check.isTrue(Driver.type("1"), "typed")
    Check.isTrue(timecode:IsEditingInPlace(), "editing")
    Check.equal(editor(timecode):GetStringValue(), "1")
    Driver.type("2")
    local ended = Driver.now()
    Driver.key("Return")
    Check.isTrue(not timecode:IsEditingInPlace(), "editor hidden")
    Check.equal(timecode:GetNumericValue(), 12000)
    Check.equal(timecode:GetLabelText(), "12000")
    Check.equal(timecode:ChildSize(), 1)
    lingers(timecode, ended)
  end,
}

tests[#tests + 1] = {
  name = "Escape leaves the value and removes the editor a second later",
  run = function()
    local timecode = placed(function() return 500 end)
    Driver.type("7")
    local ended = Driver.now()
    Driver.key("Escape")
    Check.isTrue(not timecode:IsEditingInPlace(), "editor hidden")
    Check.equal(timecode:GetNumericValue(), 0)
    lingers(timecode, ended)
  end,
}

tests[#tests + 1] = {
  name = "a click opens the editor with the formatted value",
  run = function()
    local timecode = placed()
    timecode:SetNumericValue(42)
    Driver.click(timecode, 20, 12)
    Check.isTrue(timecode:IsEditingInPlace(), "editing")
    Check.equal(editor(timecode):GetStringValue(), "42")
  end,
}

tests[#tests + 1] = {
  name = "what the parser answers for typed text",
  cases = {
    {name = "above the maximum", answer = 90000000, value = 86340000},
    {name = "below the minimum", answer = -5, value = 0},
    {name = "-1 rejects", answer = -1, value = 300},
    {name = "not a number rejects", answer = 0 / 0, value = 300},
    {name = "infinity clamps", answer = 1 / 0, value = 86340000},
    {name = "minus infinity clamps", answer = -1 / 0, value = 0},
    {name = "a numeric string rejects", answer = "12", value = 300},
    {name = "nothing rejects", value = 300},
    {name = "an error rejects", raise = true, value = 300},
    {name = "the current value changes nothing", answer = 300, value = 300},
    {name = "inside the range", answer = 1234.5, value = 1234.5},
    {name = "inside a narrowed range", answer = 20, range = {50, 60}, value = 50},
  },
  run = function(case)
    local timecode = placed(function()
      if case.raise then error("parser failure") end
      return case.answer
    end)
    timecode:SetNumericValue(300)
    if case.range then timecode:SetMinMax(case.range[1], case.range[2]) end
    Driver.type("9")
    Driver.key("Return")
    Check.equal(timecode:GetNumericValue(), case.value)
    Check.equal(timecode:GetLabelText(), format(case.value))
  end,
}

tests[#tests + 1] = {
  name = "what the formatter answers",
  cases = {
    {name = "a string", answer = "00:00:05", text = "00:00:05"},
    {name = "a number", answer = 12, text = "12"},
    {name = "nothing", text = ""},
    {name = "a table", answer = {}, text = ""},
    {name = "a boolean", answer = true, text = ""},
    {name = "an error", raise = true, text = ""},
  },
  run = function(case)
    local timecode = qc.NewHotTextTimecode()
    timecode:SetNumericValue(5)
    timecode:SetValueToStringFunction(function(value)
      Check.equal(value, 5)
      if case.raise then error("formatter failure") end
      return case.answer
    end)
    Check.equal(timecode:GetLabelText(), case.text)
  end,
}

tests[#tests + 1] = {
  name = "SetNumericValue is not held to the range of SetMinMax",
  run = function()
    local timecode = qc.NewHotTextTimecode()
    timecode:SetMinMax(0, 10)
    timecode:SetNumericValue(100000000)
    Check.equal(timecode:GetNumericValue(), 100000000)
  end,
}

tests[#tests + 1] = {
  name = "a script timer on the timecode fires",
  run = function()
    local timecode = qc.NewHotTextTimecode()
    local count = 0
    local id = timecode:UI_InstallTimer(0.01, function() count = count + 1 end)
    Check.isTrue(Waiting.on(function() return count >= 2 end), "fired twice")
    timecode:UI_RemoveTimer(id)
  end,
}

tests[#tests + 1] = {
  name = "conversions set from a finished coroutine run on the main state",
  run = function()
    local timecode = qc.NewHotTextTimecode()
    local co = coroutine.create(function()
      timecode:SetValueToStringFunction(function(value) return "at " .. value end)
    end)
    Check.isTrue(coroutine.resume(co), "resumed")
    Check.equal(coroutine.status(co), "dead")
    co = nil
    collectgarbage()
    timecode:SetNumericValue(3)
    Check.equal(timecode:GetLabelText(), "at 3")
  end,
}

tests[#tests + 1] = {
  name = "a replaced conversion is let go",
  cases = {{method = "SetValueToStringFunction"}, {method = "SetStringToValueFunction"}},
  run = function(case)
    local timecode = qc.NewHotTextTimecode()
    local held = setmetatable({}, {__mode = "k"})
    local first = function() return "1" end
    held[first] = true
    timecode[case.method](timecode, first)
    first = nil
    collectgarbage()
    Check.isTrue(next(held) ~= nil, "held while set")
    timecode[case.method](timecode, function() return "2" end)
    collectgarbage()
    Check.equal(next(held), nil)
  end,
}

tests[#tests + 1] = {
  name = "argument errors",
  cases = {
    {name = "formatter of no function", call = function(t) t:SetValueToStringFunction("x") end},
    {name = "parser of no function", call = function(t) t:SetStringToValueFunction(nil) end},
    {name = "range of no numbers", call = function(t) t:SetMinMax(0) end},
  },
  run = function(case)
    Check.fails(function() case.call(qc.NewHotTextTimecode()) end, "bad argument")
  end,
}

tests[#tests + 1] = {
  name = "a parser that removes and releases its control",
  run = function()
    local timecode, root
    timecode, root = placed(function()
      root:ChildRemove(timecode)
      timecode:Release()
      timecode = nil
      collectgarbage()
      return 5
    end)
    Driver.type("3")
    Driver.key("Return")
    Check.equal(timecode, nil)
    Driver.pump(0.1)
  end,
}

return tests
