-- Stands in for the find bar until it is built.
return {}
