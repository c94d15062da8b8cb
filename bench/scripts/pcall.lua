-- pcall of a returning and of a raising function, timed with os.clock; prints nanoseconds per call.
local function returning() return 1 end
local function raising() error("x") end

local function measure(label, f, count)
  local start = os.clock()
  for _ = 1, count do pcall(f) end
  local elapsed = os.clock() - start
  print(string.format("  %-16s %9.0f ns per call", label, elapsed / count * 1e9))
end

measure("pcall returning", returning, 2000000)
measure("pcall raising", raising, 200000)
