-- The script support modules: number, unit and URL formatting, localised texts and listener lists.
local Check = require "tests.Check"
local FormatUtils = require "util.FormatUtils"
local ListenerManager = require "managers.ListenerManager"
local StringUtils = require "util.StringUtils"

local micro = "\206\188"

return {
  {
    name = "formatCommas",
    cases = {
      {1234567, nil, nil, "1,234,567"},
      {1234.5, 2, nil, "1,234.50"},
      {1234.5, 2, true, "1,234.5"},
      {1.05, 2, nil, "1.05"},
      {1.15, 2, nil, "1.15", name = "rounds at the last place"},
      {0.999, 2, nil, "1.00"},
      {7, 2, true, "7"},
      {2.5, nil, nil, "3"},
      {-1234.25, 2, nil, "-1,234.25"},
      {-0.004, 2, nil, "0.00"},
      {-2.5, nil, nil, "-2", name = "halves round up"},
      {-1234567.6, nil, nil, "-1,234,568"},
      {2 ^ 70, nil, nil, "1,180,591,620,717,411,303,424"},
      {-2 ^ 70, 3, nil, "-1,180,591,620,717,411,303,424.000", name = "huge numbers keep their places"},
      {math.huge, nil, nil, "-"},
      {0 / 0, nil, nil, "-"},
      {"12", nil, nil, "-"},
      {{}, nil, nil, "-"},
    },
    run = function(case)
      Check.equal(FormatUtils.formatCommas(case[1], case[2], case[3]), case[4], tostring(case[1]))
    end,
  },
  {
    name = "formatCommas of nil is nil",
    run = function()
      Check.equal(FormatUtils.formatCommas(nil), nil)
    end,
  },
  {
    name = "numbers in the preferred units",
    cases = {
      {400, true, "time", "< 1 ms"},
      {1500000, true, "time", "1,500 ms"},
      {0, true, "time", "0 ms"},
      {-2500, false, "time", "-2"},
      {2048, true, "memory", "2 KB"},
      {3 * 1024 * 1024, true, "gpu", "3,072 KB"},
      {"400", true, "time", "-"},
      {nil, true, "memory", "-"},
      {math.huge, true, "time", "-"},
    },
    run = function(case)
      Check.equal(FormatUtils.numberToUnitString(case[1], case[2], case[3]), case[4], tostring(case[1]))
    end,
  },
  {
    name = "units follow the preferences",
    run = function()
      local preferences = PeliscaApp.preferences
      Check.equal(FormatUtils.unitToDisplayString(), "ms")
      Check.equal(FormatUtils.unitToDisplayString("micros"), micro .. "s")
      Check.equal(FormatUtils.unitToDisplayString("hours"), nil)
      Check.equal(FormatUtils.microsToTimeUnits(2500000, "seconds"), 2.5)
      Check.equal(FormatUtils.microsToTimeUnits(7, "percent"), 7)
      preferences:set("timeUnits", "micros")
      preferences:set("memoryUnits", "megabytes")
      local inMicros, inMegabytes = FormatUtils.numberToUnitString(1500, true, "time"),
        FormatUtils.numberToUnitString(3 * 1048576, true, "memory")
      preferences:reset("view")
      Check.equal(inMicros, "1,500 " .. micro .. "s")
      Check.equal(inMegabytes, "3 MB")
    end,
  },
  {
    name = "URL decoding and UTF-8 substrings",
    run = function()
      Check.equal(FormatUtils.decodeURL("a+b%20c%3d%zz%4"), "a b c=%zz%4")
      Check.equal(FormatUtils.decodeURL(nil), nil)
      Check.equal(FormatUtils.decodeURL(12), "12")
      Check.equal(FormatUtils.utf8sub("a" .. micro .. "b\240\159\152\128c", 2, 3), micro .. "b\240\159\152\128")
      Check.equal(FormatUtils.utf8sub("abc"), "abc")
      Check.equal(FormatUtils.utf8sub("abc", 2, 10), "bc")
    end,
  },
  {
    name = "localString fills argument places with plain text",
    cases = {
      {"$$$/tavrel/app/Test/Missing=Copied {1} rows", {5}, "Copied 5 rows", name = "a missing entry gives the default"},
      {"$$$/tavrel/app/Test/Percent={1} of {2}", {"50%", "100%1"}, "50% of 100%1"},
      {"$$$/tavrel/app/Test/Repeat={1}{1}{2}{3}", {n = 3, "a", nil, "c"}, "aanilc"},
      {"$$$/tavrel/app/Test/Short={1} and {2}", {"one"}, "one and {2}"},
      {"$$$/tavrel/app/Test/Char=#{2013}", {}, "\226\128\147"},
      {"no key", {}, "no key"},
    },
    run = function(case)
      Check.equal(PeliscaApp.localizer:localString(case[1], unpack(case[2], 1, case[2].n or #case[2])), case[3])
    end,
  },
  {
    name = "split drops empty fields; the line end is the platform's",
    run = function()
      Check.same(StringUtils.split("a,,b,", ","), {"a", "b"})
      Check.equal(StringUtils.newline, "\n")
    end,
  },
  {
    name = "a listener removing itself during notify leaves the others called",
    run = function()
      local manager = ListenerManager:new({changed = {}, other = {}})
      local calls, selfRemoving = {}, nil
      manager:add("changed", function(...) calls[#calls + 1] = {"first", ...} end)
      selfRemoving = manager:add("changed", function(...)
        calls[#calls + 1] = {"second", ...}
        manager:remove(selfRemoving)
        manager:add("changed", function() calls[#calls + 1] = {"late"} end)
      end)
      manager:add("changed", function(...) calls[#calls + 1] = {"third", ...} end)
      manager:notify("changed", "key", "view")
      Check.same(calls, {{"first", "key", "view"}, {"second", "key", "view"}, {"third", "key", "view"}})
      calls = {}
      manager:remove(nil)
      manager:remove(selfRemoving)
      manager:notify("changed")
      Check.same(calls, {{"first"}, {"third"}, {"late"}})
    end,
  },
}
