-- Table helpers of the script modules: finding and removing array items, filtering.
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

return TableUtils
