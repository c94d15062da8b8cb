-- Stand-in of the bindings' platform flags, as on a platform that is not Windows.
return {
  QEL_OS_Flag_WIN = 1,
  QEL_OS_Flag_MAC = 2,
  QEL_OS_Flag_THIS_ONE = 4,
  QEL_OS_Flag_ALL = -1,
}
