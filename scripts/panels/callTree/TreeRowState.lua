-- Opened, selected and first visible rows of a tree control, kept by numeric row id and restored into new rows.
local TreeRowState = {}

-- The control's row state; the selection of `previous` is kept when no row is selected.
function TreeRowState.capture(tree, previous)
  local openRowIds = {}
  for _, row in ipairs(tree:GetOpenedRows() or {}) do
    openRowIds[row:GetNumericID()] = true
  end
  local selected = tree:GetSelectedRows() or {}
  local selectedRowId = selected[1] and selected[1]:GetNumericID() or (previous and previous.selectedRowId)
  local visible = tree:GetVisibleRows() or {}
  return {openRowIds = openRowIds, selectedRowId = selectedRowId,
    firstVisibleRowId = visible[1] and visible[1]:GetNumericID()}
end

local function restoreRows(tree, rows, state)
  for _, row in ipairs(rows) do
    local id = row:GetNumericID()
    if id == state.selectedRowId then
      tree:SelectRows({row}, true, true)
    end
    if state.openRowIds[id] then
      tree:OpenRow(row)
      restoreRows(tree, row:GetChildRowsInDisplayedOrder() or {}, state)
    end
  end
end

-- Opens the rows of the state from the top level down and selects its row.
function TreeRowState.restore(tree, state)
  restoreRows(tree, tree:GetTopLevelRows() or {}, state)
end

return TreeRowState
