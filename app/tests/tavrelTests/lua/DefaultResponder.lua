-- The answers of a test run to what would wait for a user: until a test calls Harness.respond, each alert gets its
-- default button and each file dialog, input box or menu is cancelled, all logged.
local DefaultResponder = {}

-- The default (first) button's response per alert type: OK, OK/Cancel, Abort/Retry/Ignore, Yes/No/Cancel, Yes/No,
-- Retry/Cancel.
local defaultResponse = {[0] = 0, [1] = 0, [2] = 2, [3] = 4, [4] = 4, [5] = 6}

local function answer(d)
  if d.kind == "alert" then
    print("alert " .. tostring(d.title) .. ": " .. tostring(d.message))
    return defaultResponse[d.type] or 0
  end
  print(d.kind .. " " .. tostring(d.title or "") .. ": cancelled")
  return nil
end

-- A test's Harness.respond(fn) answers with fn from then on (respond(nil) shows the dialogs again); each test
-- starts with the default answers.
function DefaultResponder.reset(harness)
  harness.respond(answer)
end

return DefaultResponder
