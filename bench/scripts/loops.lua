-- A loop-heavy script: nested loops over a table, several lines per iteration; returns the
-- number of inner iterations.
local values = {}
for i = 1, 1000 do
  values[i] = i % 17
end
local total, iterations = 0, 0
for round = 1, 300 do
  for i = 1, #values do
    local v = values[i]
    if v > 8 then
      total = total + v
    else
      total = total - 1
    end
    iterations = iterations + 1
  end
end
return iterations, total
