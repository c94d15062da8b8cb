-- 3x3 transforms with row vectors, as native code hands them to scripts: rows 1 to 3 of three numbers each; a
-- point (x, y) maps to (m11 x + m21 y + m31, m12 x + m22 y + m32). Sets the global qellua_CreateNewMatrixF32.
local matrixRows = require "vellam.MatrixRows"

local MatrixF32 = {}
MatrixF32.__index = MatrixF32

function MatrixF32.new(...)
  local matrix = matrixRows("MatrixF32", 3, ...)
  matrix.kind = "MatrixF32"
  return setmetatable(matrix, MatrixF32)
end

function MatrixF32.identity()
  return MatrixF32.new(1, 0, 0, 0, 1, 0, 0, 0, 1)
end

function MatrixF32:transformPoint(x, y)
  return self[1][1] * x + self[2][1] * y + self[3][1], self[1][2] * x + self[2][2] * y + self[3][2]
end

qellua_CreateNewMatrixF32 = MatrixF32.new

return MatrixF32
