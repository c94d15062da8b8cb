-- The numeric module: the inverse and the decomposition of 4x4 transforms, with the value module that makes them.
local Check = require "tests.Check"
local TransformMatrix = require "numeric.TransformMatrix"
local numeric = qellua.numeric

local function rows(...)
  local values = {...}
  local matrix = {}
  for r = 1, 4 do
    matrix[r] = {values[r * 4 - 3], values[r * 4 - 2], values[r * 4 - 1], values[r * 4]}
  end
  return matrix
end

local identity = rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)

local function near(actual, expected, label, tolerance)
  tolerance = tolerance or 1e-9
  if math.abs(actual - expected) > tolerance then
    error((label or "value") .. ": got " .. actual .. ", expected " .. expected, 2)
  end
end

local function nearMatrix(actual, expected, label, tolerance)
  Check.equal(getmetatable(actual), TransformMatrix, label)
  for r = 1, 4 do
    for c = 1, 4 do
      near(actual[r][c], expected[r][c], (label or "matrix") .. "[" .. r .. "][" .. c .. "]", tolerance)
    end
  end
end

local function nearVector(actual, expected, label)
  Check.equal(#actual, #expected, label)
  for i = 1, #expected do
    near(actual[i], expected[i], label .. "[" .. i .. "]")
  end
end

local tests = {}

tests[#tests + 1] = {
  name = "invertMatrix",
  cases = {
    {name = "identity", m = identity, inverse = identity},
    {name = "permutation", m = rows(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1),
      inverse = rows(0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1)},
    {name = "translation", m = rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -2, 3, 1),
      inverse = rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, 2, -3, 1)},
    {name = "zero row", m = rows(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
    {name = "two equal rows", m = rows(1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1)},
  },
  run = function(case)
    local results = {n = select("#", numeric.invertMatrix(case.m)), numeric.invertMatrix(case.m)}
    if not case.inverse then
      Check.equal(results.n, 0, "a singular matrix gives nothing")
      return
    end
    nearMatrix(results[1], case.inverse, "inverse")
  end,
}

tests[#tests + 1] = {
  name = "reading the matrix table",
  run = function()
    local extra = rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)
    extra[5] = "not a row"
    nearMatrix(numeric.invertMatrix(extra), identity, "a string entry is skipped")
    local withStrings = rows("2", 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)
    nearMatrix(numeric.invertMatrix(withStrings), rows(0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), "numeric text")
    Check.fails(function() numeric.invertMatrix({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}) end,
      "incorrect number of values for MatrixF32")
    Check.fails(function() numeric.unmatrix({{1, 0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}) end,
      "incorrect number of values for MatrixF32")
    Check.fails(function() numeric.invertMatrix(42) end, "bad argument #1")
    -- The first argument is read, whatever follows it.
    nearMatrix(numeric.invertMatrix(identity, "more", nil), identity, "followed by more arguments")
  end,
}

tests[#tests + 1] = {
  name = "a missing constructor's error comes back as the result",
  run = function()
    local saved = qellua_CreateNewTransformMatrix
    qellua_CreateNewTransformMatrix = nil
    local ok, result = pcall(numeric.invertMatrix, identity)
    qellua_CreateNewTransformMatrix = saved
    Check.isTrue(ok, "no error raised")
    Check.equal(type(result), "string")
    Check.isTrue(result:find("call") ~= nil, result)
  end,
}

local pi = math.pi
tests[#tests + 1] = {
  name = "unmatrix",
  cases = {
    {name = "identity", m = identity, parts = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}}},
    {name = "uniform scale", m = rows(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1),
      parts = {{0, 0, 0}, {0, 0, 0}, {2, 2, 2}, {0, 0, 0}, {0, 0, 0, 1}}},
    {name = "mirror in x", m = rows(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
      parts = {{0, 0, 0}, {-pi, 0, 0}, {-1, -1, -1}, {0, 0, 0}, {0, 0, 0, 1}}},
    {name = "quarter turn about z", m = rows(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
      parts = {{0, 0, 0}, {0, 0, pi / 2}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}}},
    {name = "quarter turn about y", m = rows(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1),
      parts = {{0, 0, 0}, {0, pi / 2, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}}},
    {name = "translation scaled by w", m = rows(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 6, 8, 10, 2),
      parts = {{3, 4, 5}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}}},
    {name = "shear", m = rows(1, 0, 0, 0, 0.5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
      parts = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0.5, 0, 0}, {0, 0, 0, 1}}},
    {name = "perspective", m = rows(1, 0, 0, 0.5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
      parts = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.5, 0, 0, 1}}},
    {name = "w of zero", m = rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0)},
    {name = "singular without perspective", m = rows(1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
  },
  run = function(case)
    local results = {n = select("#", numeric.unmatrix(case.m)), numeric.unmatrix(case.m)}
    if not case.parts then
      Check.equal(results.n, 0, "no decomposition")
      return
    end
    Check.equal(results.n, 5)
    for i, label in ipairs({"translation", "rotation", "scale", "shear", "perspective"}) do
      nearVector(results[i], case.parts[i], label)
    end
  end,
}

-- Well-conditioned matrices: random entries with a dominant diagonal.
local function randomMatrix(withTranslation)
  local m = {}
  for r = 1, 4 do
    m[r] = {}
    for c = 1, 4 do
      m[r][c] = math.random() * 2 - 1 + (r == c and 4 or 0)
    end
  end
  if withTranslation then
    m[1][4], m[2][4], m[3][4] = 0, 0, 0
  end
  return m
end

-- Scale x shear x rotation rows, translation in row 4.
local function recompose(translation, rotation, scale, shear)
  local cx, sx = math.cos(rotation[1]), math.sin(rotation[1])
  local cy, sy = math.cos(rotation[2]), math.sin(rotation[2])
  local cz, sz = math.cos(rotation[3]), math.sin(rotation[3])
  local r0 = {cy * cz, cy * sz, -sy}
  local r1 = {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy}
  local r2 = {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy}
  local m = {}
  for c = 1, 3 do
    local row0 = scale[1] * r0[c]
    local row1 = scale[2] * (r1[c] + shear[1] * r0[c])
    local row2 = scale[3] * (r2[c] + shear[2] * r0[c] + shear[3] * r1[c])
    m[1] = m[1] or {}
    m[2] = m[2] or {}
    m[3] = m[3] or {}
    m[1][c], m[2][c], m[3][c] = row0, row1, row2
  end
  m[1][4], m[2][4], m[3][4] = 0, 0, 0
  m[4] = {translation[1], translation[2], translation[3], 1}
  return m
end

tests[#tests + 1] = {
  name = "random matrices: the inverse times the matrix is the identity, the decomposition recomposes",
  run = function()
    math.randomseed(20261213)
    for i = 1, 50 do
      local m = randomMatrix(false)
      nearMatrix(numeric.invertMatrix(m):multiply(m), identity, "inverse x matrix " .. i, 1e-12)
      local affine = randomMatrix(true)
      local w = affine[4][4]
      local translation, rotation, scale, shear, perspective = numeric.unmatrix(affine)
      nearVector(perspective, {0, 0, 0, 1}, "perspective " .. i)
      local again = recompose(translation, rotation, scale, shear)
      for r = 1, 4 do
        for c = 1, 4 do
          near(again[r][c], affine[r][c] / w, "recomposed " .. i .. "[" .. r .. "][" .. c .. "]", 1e-12)
        end
      end
    end
  end,
}

return tests
