-- Walks over graphs of nodes {data, edges}, each edge {data, to}: finding, sub-graphs and back edges.
local GraphUtils = {}

-- Every node reachable from the roots (the roots not tested) whose data passes filter, depth first,
-- each node once.
function GraphUtils.find(roots, filter)
  local found, seen = {}, {}
  local function visit(node)
    for _, edge in ipairs(node.edges or {}) do
      local target = edge.to
      if target and not seen[target] then
        seen[target] = true
        if filter(target.data) then
          found[#found + 1] = target
        end
        visit(target)
      end
    end
  end
  for _, root in ipairs(roots) do
    if not seen[root] then
      seen[root] = true
      visit(root)
    end
  end
  return found
end

-- The nodes reachable from root (itself included), and for each the nodes with an edge to it.
local function reach(root)
  local nodes, parents = {root}, {[root] = {}}
  local i = 1
  while nodes[i] do
    for _, edge in ipairs(nodes[i].edges or {}) do
      local target = edge.to
      if target then
        if not parents[target] then
          parents[target] = {}
          nodes[#nodes + 1] = target
        end
        local list = parents[target]
        list[#list + 1] = nodes[i]
      end
    end
    i = i + 1
  end
  return nodes, parents
end

-- For each root, a copy of the graph keeping the nodes whose data passes filter and the nodes that
-- lead to one; each node copied at most once. Roots that keep nothing are left out.
function GraphUtils.subgraphWithNode(roots, filter)
  local copies, kept = {}, {}
  for _, root in ipairs(roots) do
    local nodes, parents = reach(root)
    local keep, pending = {}, {}
    for _, node in ipairs(nodes) do
      if filter(node.data) then
        keep[node] = true
        pending[#pending + 1] = node
      end
    end
    while #pending > 0 do
      for _, parent in ipairs(parents[table.remove(pending)]) do
        if not keep[parent] then
          keep[parent] = true
          pending[#pending + 1] = parent
        end
      end
    end
    if keep[root] then
      for _, node in ipairs(nodes) do
        if keep[node] and not copies[node] then
          copies[node] = {data = node.data, edges = {}}
        end
      end
      for _, node in ipairs(nodes) do
        local copy = copies[node]
        if keep[node] and #copy.edges == 0 then
          for _, edge in ipairs(node.edges or {}) do
            if edge.to and keep[edge.to] then
              copy.edges[#copy.edges + 1] = {data = edge.data, to = copies[edge.to]}
            end
          end
        end
      end
      kept[#kept + 1] = copies[root]
    end
  end
  return kept
end

-- For each root separately, gives every reachable node a fresh list backEdges holding
-- {data, to = parent} for each edge that reaches it.
function GraphUtils.addBackPointers(roots)
  for _, root in ipairs(roots) do
    local seen = {[root] = true}
    local stack = {root}
    root.backEdges = {}
    while #stack > 0 do
      local node = table.remove(stack)
      for _, edge in ipairs(node.edges or {}) do
        local target = edge.to
        if target then
          if not seen[target] then
            seen[target] = true
            target.backEdges = {}
            stack[#stack + 1] = target
          end
          target.backEdges[#target.backEdges + 1] = {data = edge.data, to = node}
        end
      end
    end
  end
end

return GraphUtils
