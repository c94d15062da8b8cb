-- What the start told before this probe ran (a file named on the command line), "told MESSAGE" a line each, then
-- "sessions N".
for _, message in ipairs(ToldAtStart) do
  print("told " .. message)
end
print("sessions " .. #PeliscaApp.runManager.runs)
