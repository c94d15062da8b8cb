-- The rows of a square matrix value from its elements in row order: rows 1 to size of size numbers each.
return function(kind, size, ...)
  local count = select("#", ...)
  if count ~= size * size then
    error(kind .. ": " .. size * size .. " numbers expected, got " .. count, 3)
  end
  local values = {...}
  local matrix = {}
  for row = 1, size do
    matrix[row] = {}
    for column = 1, size do
      local value = values[(row - 1) * size + column]
      if type(value) ~= "number" then
        error(kind .. ": element " .. row .. "," .. column .. " must be a number", 3)
      end
      matrix[row][column] = value
    end
  end
  return matrix
end
