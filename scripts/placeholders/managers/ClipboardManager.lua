-- Stands in for the clipboard manager until it is built: it holds nothing.
require "util.InheritanceUtils"

return extends(nil)
