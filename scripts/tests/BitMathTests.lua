-- Bit operations against Python's integers, and the math helpers.
local Check = require "tests.Check"
local MathUtils = require "util.MathUtils"
local bit = require "util.bit"

-- Operand pairs: the corners, then pseudo-random 32-bit values (negative ones included).
local function operands()
  local list = {{0, 0}, {-1, 255}, {-1, -1}, {2147483647, -2147483648}, {4294967295, 1}, {-8, 1}}
  local seed = 12345
  local function next32()
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed * 2 + seed % 2
  end
  for _ = 1, 60 do
    local m, n = next32(), next32()
    if m >= 2147483648 then
      m = m - 4294967296
    end
    list[#list + 1] = {m, n}
  end
  return list
end

-- Python computes the same operations on its unbounded integers, the first operand read as signed
-- 32 bits and every result masked to 32 bits.
local pythonProgram = [[
import sys
M = 0xffffffff
for line in sys.stdin:
    m, n = (int(v) & M for v in line.split())
    m -= (m >> 31) << 32
    out = [~m & M, m & n & M, (m | n) & M, (m ^ n) & M]
    for s in range(33):
        out += [(m >> s) & M, (m & M) >> s, (m << s) & M]
    print(" ".join(str(v) for v in out))
]]

local function ours(m, n)
  local out = {bit.bnot(m), bit.band(m, n), bit.bor(m, n), bit.bxor(m, n)}
  Check.equal(bit.bxor2(m, n), out[4], "bxor2")
  for s = 0, 32 do
    out[#out + 1] = bit.brshift(m, s)
    out[#out + 1] = bit.blogic_rshift(m, s)
    out[#out + 1] = bit.blshift(m, s)
  end
  return table.concat(out, " ")
end

return {
  {
    name = "bit operations equal Python's on random operands and every shift",
    run = function()
      local folder = os.getenv("TMPDIR") or "/tmp"
      local input = folder .. "/bit-operands.txt"
      local list = operands()
      local file = assert(io.open(input, "w"))
      for _, pair in ipairs(list) do
        file:write(string.format("%.0f %.0f\n", pair[1], pair[2]))
      end
      file:close()
      local pipe = io.popen("python3 -c '" .. pythonProgram .. "' < " .. input .. " 2>/dev/null")
      local lines = {}
      for line in pipe:lines() do
        lines[#lines + 1] = line
      end
      pipe:close()
      os.remove(input)
      if #lines == 0 then
        Check.skip("python3 is not available")
      end
      Check.equal(#lines, #list, "lines from Python")
      for i, pair in ipairs(list) do
        Check.equal(ours(pair[1], pair[2]), lines[i], string.format("%.0f %.0f", pair[1], pair[2]))
      end
    end,
  },
  {
    name = "bits and the documented values",
    run = function()
      Check.equal(bit.band(-1, 255), 255)
      Check.equal(bit.bnot(0), 4294967295)
      Check.equal(bit.brshift(-8, 1), 4294967292)
      Check.equal(bit.tonumb(bit.tobits(-2)), 4294967294)
      Check.same({bit.tobits(5)[1], bit.tobits(5)[2], bit.tobits(5)[3]}, {1, 0, 1})
      Check.equal(rawget(_G, "bit"), bit, "the global table")
    end,
  },
  {
    name = "non-integers raise",
    cases = {
      {function() return bit.band(1.5, 1) end},
      {function() return bit.bor(1, 0.25) end},
      {function() return bit.bnot(0 / 0) end},
      {function() return bit.blshift(1, 1.5) end},
      {function() return bit.band("1", 1) end},
    },
    run = function(case)
      Check.fails(case[1], "trying to use bitwise operation on non-integer!")
    end,
  },
  {
    name = "polar angles in four quadrants and on the axes",
    cases = {
      {110, 100, 10, 90}, {100, 90, 10, 0}, {90, 100, 10, 270}, {100, 110, 10, 180},
      {103, 96, 5, math.deg(math.atan(3 / 4))},
      {103, 104, 5, 180 - math.deg(math.atan(3 / 4))},
      {97, 104, 5, 180 + math.deg(math.atan(3 / 4))},
      {97, 96, 5, 360 - math.deg(math.atan(3 / 4))},
    },
    run = function(case)
      local distance, angle = MathUtils.cartesianToPolar(case[1], case[2], 100, 100)
      Check.isTrue(math.abs(distance - case[3]) < 1e-9, "distance " .. distance)
      Check.isTrue(math.abs(angle - case[4]) < 1e-9, "angle " .. angle .. ", expected " .. case[4])
    end,
  },
  {
    name = "rounding, pins and intervals",
    run = function()
      Check.equal(MathUtils.round(2.5), 3)
      Check.equal(MathUtils.round(-2.5), -2)
      Check.equal(MathUtils.roundToNearestMultipleOf(14, 5), 15)
      Check.equal(MathUtils.roundToNearestMultipleOf(-7, 5), -5)
      Check.equal(MathUtils.pin(0, 12, 10), 10)
      Check.equal(MathUtils.pin(0, -1, 10), 0)
      Check.same({MathUtils.isBetween(1, 1, 3), MathUtils.isBetweenOrEqual(1, 1, 3)}, {false, true})
      Check.same({MathUtils.dimensionIntersects(0, 10, 10, 20), MathUtils.dimensionIntersects(0, 10, 9, 20),
        MathUtils.dimensionIntersects(9, 20, 0, 10)}, {false, true, true})
    end,
  },
}
