-- Bitwise operations on 32-bit two's complement integers held as script numbers; results lie in [0, 2^32).
local bit = {}
_G.bit = bit

local TWO32 = 4294967296

-- n as an unsigned 32-bit value; raises for a number with a fractional part.
local function unsigned(n)
  if type(n) ~= "number" or n ~= math.floor(n) then
    error("trying to use bitwise operation on non-integer!", 3)
  end
  return n % TWO32
end

local function checkedShift(bits)
  if type(bits) ~= "number" or bits ~= math.floor(bits) then
    error("trying to use bitwise operation on non-integer!", 3)
  end
  return bits
end

-- Combines two unsigned values bit by bit through the truth table op[a][b].
local function combine(m, n, op)
  local result, place = 0, 1
  for _ = 1, 32 do
    local a, b = m % 2, n % 2
    result = result + op[a][b] * place
    m, n, place = (m - a) / 2, (n - b) / 2, place * 2
  end
  return result
end

local AND = {[0] = {[0] = 0, [1] = 0}, [1] = {[0] = 0, [1] = 1}}
local OR = {[0] = {[0] = 0, [1] = 1}, [1] = {[0] = 1, [1] = 1}}
local XOR = {[0] = {[0] = 0, [1] = 1}, [1] = {[0] = 1, [1] = 0}}

function bit.bnot(n)
  return TWO32 - 1 - unsigned(n)
end

function bit.band(m, n)
  return combine(unsigned(m), unsigned(n), AND)
end

function bit.bor(m, n)
  return combine(unsigned(m), unsigned(n), OR)
end

function bit.bxor(m, n)
  return combine(unsigned(m), unsigned(n), XOR)
end

function bit.bxor2(m, n)
  return bit.band(bit.bor(m, n), bit.bnot(bit.band(m, n)))
end

function bit.blogic_rshift(n, bits)
  n, bits = unsigned(n), checkedShift(bits)
  if bits >= 32 then
    return 0
  elseif bits <= 0 then
    return bits == 0 and n or bit.blshift(n, -bits)
  end
  return math.floor(n / 2 ^ bits)
end

function bit.brshift(n, bits)
  n, bits = unsigned(n), checkedShift(bits)
  if n < 2 ^ 31 or bits <= 0 then
    return bit.blogic_rshift(n, bits)
  end
  if bits >= 32 then
    return TWO32 - 1
  end
  return math.floor(n / 2 ^ bits) + (TWO32 - 2 ^ (32 - bits))
end

function bit.blshift(n, bits)
  n, bits = unsigned(n), checkedShift(bits)
  if bits >= 32 then
    return 0
  elseif bits < 0 then
    return bit.blogic_rshift(n, -bits)
  end
  return (n * 2 ^ bits) % TWO32
end

-- The 32 bits of n, least significant first.
function bit.tobits(n)
  n = unsigned(n)
  local bits = {}
  for i = 1, 32 do
    local b = n % 2
    bits[i] = b
    n = (n - b) / 2
  end
  return bits
end

function bit.tonumb(bits)
  local n, place = 0, 1
  for i = 1, #bits do
    n = n + bits[i] * place
    place = place * 2
  end
  return n
end

return bit
