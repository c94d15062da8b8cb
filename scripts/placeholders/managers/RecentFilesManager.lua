-- Stands in for the recent files manager until it is built: it remembers nothing.
require "util.InheritanceUtils"

return extends(nil)
