-- 4x4 transform matrices: rows 1 to 4 of four numbers each, translation in row 4. Sets the global
-- qellua_CreateNewTransformMatrix, which the numeric module calls with the 16 elements in row order.
local matrixRows = require "vellam.MatrixRows"

local TransformMatrix = {}
TransformMatrix.__index = TransformMatrix

function TransformMatrix.new(...)
  return setmetatable(matrixRows("TransformMatrix", 4, ...), TransformMatrix)
end

function TransformMatrix.identity()
  return TransformMatrix.new(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)
end

-- The product self x other.
function TransformMatrix:multiply(other)
  local values = {}
  for row = 1, 4 do
    for column = 1, 4 do
      local sum = 0
      for k = 1, 4 do
        sum = sum + self[row][k] * other[k][column]
      end
      values[#values + 1] = sum
    end
  end
  return TransformMatrix.new(unpack(values))
end

qellua_CreateNewTransformMatrix = TransformMatrix.new

return TransformMatrix
