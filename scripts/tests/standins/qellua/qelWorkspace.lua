-- Stand-in of the bindings' workspace module for the script tests: tab creators are kept by tab type, and no tab
-- panel has the focus.
local qelWorkspace = {}

-- tabCreators: {name, create} per tab type registered.
qelWorkspace.tabCreators = {}

function qelWorkspace.RegisterTabCreator(tabType, name, create)
  qelWorkspace.tabCreators[tabType] = {name = name, create = create}
end

function qelWorkspace.GetFocusedTabPanel()
  return nil
end

return qelWorkspace
