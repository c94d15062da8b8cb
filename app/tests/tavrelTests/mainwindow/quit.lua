-- Ctrl+Q typed through the X server: the program ends before the probe does.
local Support = require "mainwindow.Support"

Support.keys("ctrl+q")
Harness.run(60)
print("still running after Ctrl+Q")
os.exit(9)
