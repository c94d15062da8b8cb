-- 4x4 transform matrices: rows 1 to 4 of four numbers each, translation in row 4. Sets the global
-- qellua_CreateNewTransformMatrix, which the numeric module calls with the 16 elements in row order.
local TransformMatrix = {}
TransformMatrix.__index = TransformMatrix

function TransformMatrix.new(...)
  if select("#", ...) ~= 16 then
    error("TransformMatrix: sixteen numbers expected, got " .. select("#", ...), 2)
  end
  local values = {...}
  local matrix = {}
  for row = 1, 4 do
    matrix[row] = {}
    for column = 1, 4 do
      local value = values[(row - 1) * 4 + column]
      if type(value) ~= "number" then
        error("TransformMatrix: element " .. row .. "," .. column .. " must be a number", 2)
      end
      matrix[row][column] = value
    end
  end
  return setmetatable(matrix, TransformMatrix)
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
