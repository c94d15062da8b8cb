-- Percentages, time labels, HTML colours, word wrapping, time cells, and demangled and hostile names.
local Check = require "tests.Check"
local ColorRGBA = require "vellam.ColorRGBA"
local FormatUtils = require "util.FormatUtils"

-- Runs f with a run manager whose demangled-name cache is cache and a demangler that records its
-- calls and answers from answers (the name itself when it has none).
local function withDemangler(cache, answers, f)
  local calls = {}
  local savedManager, savedDemangle = PeliscaApp.runManager, General.demangleBrisalName
  PeliscaApp.runManager = {getBrisalNameCache = function() return cache end, currentRun = function() end,
    categories = savedManager.categories}
  General.demangleBrisalName = function(name)
    calls[#calls + 1] = name
    return answers[name] or name
  end
  local ok, problem = pcall(f, calls)
  PeliscaApp.runManager, General.demangleBrisalName = savedManager, savedDemangle
  if not ok then
    error(problem, 0)
  end
end

local hostileNames = {
  "", "<", ">", "[object ", "[object", "[class ]", "[object Vector.<", "[object a.<<b>]", "a.<b", "::", "/", "::/::",
  "a::b/c::", "/F", "x/y::F", "x/y::F\r_ZN1a1bEv", "com.unity::/", "com.unity::A$/", "$cinit", "$", "global$init/",
  "JS*,", "JS*,,,,", "%", "%1", "[object %b<>]", string.rep("a::", 20000) .. "b", string.rep("<", 50000),
  string.rep("[object ", 5000), "x/" .. string.rep("::", 30000), string.rep("\0\255", 1000), ".mem", ".mem.xml%",
}

return {
  {
    name = "percentages and time labels",
    cases = {
      {FormatUtils.formatPercent, 0.29, "29%"}, {FormatUtils.formatPercent, 0.999, "99%"},
      {FormatUtils.formatPercent, 12.345, "1,234%"}, {FormatUtils.formatPercent, -0.015, "-1%"},
      {FormatUtils.formatPercent, 0 / 0, "-"},
      {FormatUtils.msToHMS, 3723004, "01:02:03"}, {FormatUtils.msToHMSM, 61001, "01:01.001"},
      {FormatUtils.msToHMSM, 3723004.9, "01:02:03.004"}, {FormatUtils.msToRulerLabel, 61000, "1:01"},
      {FormatUtils.msToRulerLabel, 3723004, "1:02:03.004"}, {FormatUtils.msToRulerLabel, 0, "0:00"},
      {FormatUtils.secToRulerLabel, 1.5, "0:01.500"},
      -- Past a day the hours keep counting.
      {FormatUtils.msToHMS, 90001000, "25:00:01"}, {FormatUtils.msToHMSM, 90001002, "25:00:01.002"},
      {FormatUtils.msToRulerLabel, 90001000, "25:00:01"}, {FormatUtils.secToRulerLabel, 2000 * 3600 + 61, "2000:01:01"},
    },
    run = function(case)
      Check.equal(case[1](case[2]), case[3], tostring(case[2]))
    end,
  },
  {
    name = "HTML colours",
    run = function()
      Check.equal(FormatUtils.colorToHTMLColor(ColorRGBA.new(1, 0.5, 0, 1)), "#ff7f00")
      Check.equal(FormatUtils.colorToHTMLColor(ColorRGBA.new(0.2, 0.4, 0.6, 0)), "#336699")
    end,
  },
  {
    name = "word wrapping",
    cases = {
      {"one two three", 7, {"one two", "three"}, true},
      {"one two three", 100, {"one two three"}, true},
      {"a enormousword b", 5, {"a", "enormousword", "b"}, false, name = "a word wider than the width"},
      {"  spaced   out  ", 6, {"spaced", "out"}, true},
      {"", 5, {}, true},
    },
    run = function(case)
      local measure = FormatUtils.measureStringWidth
      FormatUtils.measureStringWidth = function(text, size)
        Check.equal(size, 10, "text size")
        return #text
      end
      local lines, count, fits = FormatUtils.splitStringIntoLines(case[1], 10, case[2])
      FormatUtils.measureStringWidth = measure
      Check.same({lines, count, fits}, {case[3], #case[3], case[4]})
    end,
  },
  {
    name = "time cells: three fifths time, two fifths percentage, or one text across",
    run = function()
      local drawn = {}
      local tree = {DrawCellString = function(_, surface, rect, text, color, size, inset, font, second, alignment)
        drawn[#drawn + 1] = {surface, rect.left, rect.top, rect.width, rect.height, text, color, size, inset, font,
          second, alignment}
      end}
      local rect = {left = 10, top = 4, width = 100, height = 16}
      FormatUtils.drawTimeTreeCell(tree, "ctx", rect, "12 ms", "40%")
      FormatUtils.drawTimeTreeCell(tree, "ctx", rect, nil, "40%")
      Check.same(drawn, {
        {"ctx", 10, 4, 60, 16, "12 ms", "time", 12, 0, nil, "", 2},
        {"ctx", 70, 4, 40, 16, "40%", "time", 10, 0, nil, "", 2},
        {"ctx", 10, 4, 100, 16, "40%", "time", 12, 0, nil, "", 2},
      })
      Check.fails(function() FormatUtils.drawTimeTreeCell(tree, "ctx", rect) end, "needs a time or a percentage")
    end,
  },
  {
    name = "demangled names come from the run's cache; a leading underscore is dropped",
    run = function()
      local cache = {}
      withDemangler(cache, {["_ZN5Vexel6renderEv"] = "Vexel::render()", ["_ZN5Orrin4stepEv"] = "_Orrin::step()"},
        function(calls)
          Check.equal(FormatUtils.demangle("_ZN5Vexel6renderEv"), "Vexel::render()")
          Check.equal(FormatUtils.demangle("_ZN5Vexel6renderEv"), "Vexel::render()")
          Check.equal(FormatUtils.demangle("_ZN5Orrin4stepEv"), "Orrin::step()")
          Check.same(calls, {"_ZN5Vexel6renderEv", "_ZN5Orrin4stepEv"}, "one call a name")
          Check.equal(cache["_ZN5Vexel6renderEv"], "Vexel::render()")
        end)
    end,
  },
  {
    name = "native names: F functions and com.unity packages",
    cases = {
      {"Stage/vintar.core::F_ZN5Vexel6renderEv", {"", "", "", "Vexel::render()", false, false}, "Vexel::render()"},
      {"Stage/vintar.core::Fnot mangled", {"", "", "", "not mangled", false, false}, "not mangled",
        name = "what the demangler leaves"},
      {"com.unity::Engine$/ZN5Orrin4stepEv", {"com.unity", "Engine", "", "Orrin::step()", true, false},
        "Engine::Orrin::step() (com.unity)"},
      {"com.unity::Engine/plain", {"com.unity", "Engine", "", "plain", false, false}, "Engine.plain (com.unity)",
        name = "a com.unity name the demangler leaves"},
    },
    run = function(case)
      withDemangler({}, {["_ZN5Vexel6renderEv"] = "Vexel::render()", ["_ZN5Orrin4stepEv"] = "Orrin::step()"},
        function()
          Check.same({FormatUtils.parseZQFunctionName(case[1])}, case[2])
          Check.equal((FormatUtils.functionNameToStringAndColor(case[1], true)), case[3])
        end)
    end,
  },
  {
    name = "F names through the real demangler",
    run = function()
      if not (General.startCppFilt and General.demangleBrisalName) then
        Check.skip("no demangler outside --host")
      end
      local savedManager = PeliscaApp.runManager
      PeliscaApp.runManager = {getBrisalNameCache = function() return {} end, currentRun = function() end,
        categories = savedManager.categories}
      local ok, problem = pcall(function()
        local package, class, _, func = FormatUtils.parseZQFunctionName("Stage/vintar.core::F_ZN5Vexel6renderEi")
        Check.same({package, class, func}, {"", "", "Vexel::render(int)"})
        _, _, _, func = FormatUtils.parseZQFunctionName("Stage/vintar.core::F_ZN5Vexel6renderEi\r\n_Z1xv")
        Check.equal(func, "ZN5Vexel6renderEi\r\n_Z1xv", "an undemanglable name comes back less its leading underscore")
      end)
      PeliscaApp.runManager = savedManager
      if not ok then
        error(problem, 0)
      end
    end,
  },
  {
    name = "metric names: events, the main loop and traces",
    cases = {
      {".zq.event.enterFrame", 'Event "enterFrame"'},
      {".zq.event.", ".zq.event."},
      {".exit", "Runtime overhead"},
      {".trace", "Trace"},
      {".unknown.metric.exit", ".unknown.metric.exit"},
    },
    run = function(case)
      local text, color = FormatUtils.functionNameToStringAndColor(case[1], false)
      Check.equal(text, case[2])
      Check.isTrue(color ~= nil, "a colour")
    end,
  },
  {
    name = "hostile runtime names return",
    run = function()
      withDemangler({}, {}, function()
        for i, name in ipairs(hostileNames) do
          local ok, problem = pcall(FormatUtils.parseZQFunctionName, name)
          Check.isTrue(ok, "parse of name " .. i .. ": " .. tostring(problem))
          ok, problem = pcall(FormatUtils.functionNameToStringAndColor, name, true)
          Check.isTrue(ok, "display of name " .. i .. ": " .. tostring(problem))
          ok, problem = pcall(FormatUtils.getZQObjectNameAndColor, name, name)
          Check.isTrue(ok, "object name " .. i .. ": " .. tostring(problem))
        end
      end)
    end,
  },
}
