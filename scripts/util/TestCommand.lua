-- The garbage-collection test command: a full collection of the script heap.
return function()
  collectgarbage("collect")
end
