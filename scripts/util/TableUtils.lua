-- Table helpers of the script modules: searching, copying, slicing, comparing and sorting tables.
local TableUtils = {}

-- The index of the first element equal to needle, or nil.
function TableUtils.table_indexOf(t, needle)
  for i, v in ipairs(t) do
    if v == needle then
      return i
    end
  end
  return nil
end

-- Removes the first element equal to needle; its index, or nil.
function TableUtils.table_removeItem(t, needle)
  local i = TableUtils.table_indexOf(t, needle)
  if i then
    table.remove(t, i)
  end
  return i
end

-- The elements v (key k) for which f(v, k) is true: under their keys with keepKeys, else appended.
function TableUtils.filter(t, f, keepKeys)
  local kept = {}
  for k, v in pairs(t) do
    if f(v, k) then
      if keepKeys then
        kept[k] = v
      else
        kept[#kept + 1] = v
      end
    end
  end
  return kept
end

-- The first index after startIdx (before it when reverse) whose element satisfies predicate, or nil.
function TableUtils.findFrom(t, startIdx, predicate, reverse)
  local step = reverse and -1 or 1
  local i = startIdx + step
  while t[i] ~= nil do
    if predicate(t[i]) then
      return i
    end
    i = i + step
  end
  return nil
end

function TableUtils.join(t, separator)
  local texts = {}
  for i, v in ipairs(t) do
    texts[i] = tostring(v)
  end
  return table.concat(texts, separator or "")
end

function TableUtils.map(t, f)
  local results = {}
  for k, v in pairs(t) do
    results[#results + 1] = f(v, k)
  end
  return results
end

-- The index range {first, last} of the elements whose key (fcompval of the element) equals value
-- in an array sorted ascending by that key (descending when reversed), or nil.
function TableUtils.table_binsearch(t, value, fcompval, reversed)
  fcompval = fcompval or function(v) return v end
  local before = reversed and function(a, b) return a > b end or function(a, b) return a < b end
  -- The first index whose key is not before value (or, with orEqual, not before or equal to it).
  local function bound(orEqual)
    local low, high = 1, #t + 1
    while low < high do
      local middle = math.floor((low + high) / 2)
      local key = fcompval(t[middle])
      if before(key, value) or (orEqual and key == value) then
        low = middle + 1
      else
        high = middle
      end
    end
    return low
  end
  local first = bound(false)
  if first > #t or fcompval(t[first]) ~= value then
    return nil
  end
  return {first, bound(true) - 1}
end

-- A copy with nested tables copied too; a table met twice is copied once.
function TableUtils.table_deepCopy(t, copies)
  if type(t) ~= "table" then
    return t
  end
  copies = copies or {}
  if copies[t] then
    return copies[t]
  end
  local copy = {}
  copies[t] = copy
  for k, v in pairs(t) do
    copy[TableUtils.table_deepCopy(k, copies)] = TableUtils.table_deepCopy(v, copies)
  end
  return setmetatable(copy, getmetatable(t))
end

function TableUtils.table_copy(t)
  local copy = {}
  for k, v in pairs(t) do
    copy[k] = v
  end
  return copy
end

function TableUtils.table_removeTail(t, startIndex)
  for i = #t, startIndex, -1 do
    t[i] = nil
  end
end

-- Elements i1 (default 1) to i2 (default the last; negative counts from the end, -1 the last).
function TableUtils.table_slice(values, i1, i2)
  local count = #values
  i1 = i1 or 1
  i2 = i2 or count
  if i2 < 0 then
    i2 = count + i2 + 1
  end
  i2 = math.min(i2, count)
  local slice = {}
  if i1 < 1 or i1 > count then
    return slice
  end
  for i = i1, i2 do
    slice[#slice + 1] = values[i]
  end
  return slice
end

-- Whether both tables hold equal values under the same keys, nested tables compared alike;
-- a pair of tables already being compared counts as equal, so cycles end.
function TableUtils.tablesEqualDeep(t1, t2, comparing)
  if t1 == t2 then
    return true
  end
  if type(t1) ~= "table" or type(t2) ~= "table" then
    return false
  end
  comparing = comparing or {}
  comparing[t1] = comparing[t1] or {}
  if comparing[t1][t2] then
    return true
  end
  comparing[t1][t2] = true
  for k, v in pairs(t1) do
    if not TableUtils.tablesEqualDeep(v, t2[k], comparing) then
      return false
    end
  end
  for k in pairs(t2) do
    if t1[k] == nil then
      return false
    end
  end
  return true
end

-- Sorts the array in place; comp(a, b) gives 1 when a comes first, -1 when b does, anything else
-- when they are equal, which keeps their earlier order.
function TableUtils.stableSort(t, comp)
  local count = #t
  local source, target = t, {}
  local width = 1
  while width < count do
    for left = 1, count, 2 * width do
      local middle, right = math.min(left + width, count + 1), math.min(left + 2 * width, count + 1)
      local i, j = left, middle
      for k = left, right - 1 do
        if i < middle and (j >= right or comp(source[i], source[j]) ~= -1) then
          target[k] = source[i]
          i = i + 1
        else
          target[k] = source[j]
          j = j + 1
        end
      end
    end
    source, target = target, source
    width = width * 2
  end
  if source ~= t then
    for i = 1, count do
      t[i] = source[i]
    end
  end
end

return TableUtils
