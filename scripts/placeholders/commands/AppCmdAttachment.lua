-- Stands in for the application commands until they are built: no command is added.
return {}
