-- Display names and number texts of the formatting utilities, each beside string.format of the same values:
-- 100,000 mixed function names (cold: the demangled-name cache empty, then cached) and 1,000,000 numbers.
local FormatUtils = require "util.FormatUtils"

local cache = {}
PeliscaApp.runManager.getBrisalNameCache = function() return cache end

-- Ten kinds of names in turn; every name differs.
local kinds = {
  function(i) return "com.bench.p" .. i % 50 .. "::Class" .. i % 400 .. "/method" .. i, true end,
  function(i) return "Class" .. i .. "/bench.lib::Fmethod" .. i, true end,
  function(i) return "Widget" .. i % 90 .. "/vintar.core::F_ZN5Vexel" .. #tostring(i) + 4 .. "draw" .. i .. "Ev", true end,
  function(i) return "JS*,scripts/app" .. i % 30 .. ".js," .. i % 500 .. ",Foo" .. i .. ",bar", true end,
  function(i) return "[object com.bench::Item" .. i .. "]", true end,
  function(i) return "[class Vector.<com.bench::Cell" .. i .. ">]", true end,
  function(i) return "Main" .. i .. "$/run", true end,
  function(i) return "com.bench.q" .. i % 20 .. "::Node" .. i .. "$cinit", true end,
  function(i) return ".zq.event.tick" .. i, false end,
  function(i) return ".mem.xml.element" .. i, true end,
}

local names, isFunction = {}, {}
for i = 1, 100000 do
  names[i], isFunction[i] = kinds[(i - 1) % #kinds + 1](i)
end

-- Wall time, so that the cold pass counts its waits on the demangler.
local clock = Driver and Driver.now or os.clock

local function time(label, count, f)
  local start = clock()
  f()
  local elapsed = clock() - start
  io.write(string.format("  %-52s %8.3f s  %7.3f us each\n", label, elapsed, elapsed / count * 1e6))
  return elapsed
end

io.write("functionNameToStringAndColor over 100,000 mixed names:\n")
time("string.format(\"%s\") of the names (baseline)", #names, function()
  for i = 1, #names do
    local _ = string.format("%s", names[i])
  end
end)
local function passOverNames()
  local convert = FormatUtils.functionNameToStringAndColor
  for i = 1, #names do
    convert(names[i], isFunction[i])
  end
end
time("cold (demangled-name cache empty)", #names, passOverNames)
time("cached", #names, passOverNames)

local numbers = {}
local seed = 7
for i = 1, 1000000 do
  seed = (seed * 16807) % 2147483647
  numbers[i] = seed / (i % 7 + 1) - 1e8
end
io.write("formatCommas over 1,000,000 numbers:\n")
time("string.format(\"%.0f\") (baseline)", #numbers, function()
  for i = 1, #numbers do
    local _ = string.format("%.0f", numbers[i])
  end
end)
time("formatCommas(n)", #numbers, function()
  local formatCommas = FormatUtils.formatCommas
  for i = 1, #numbers do
    formatCommas(numbers[i])
  end
end)
time("string.format(\"%.2f\") (baseline)", #numbers, function()
  for i = 1, #numbers do
    local _ = string.format("%.2f", numbers[i])
  end
end)
time("formatCommas(n, 2)", #numbers, function()
  local formatCommas = FormatUtils.formatCommas
  for i = 1, #numbers do
    formatCommas(numbers[i], 2)
  end
end)
