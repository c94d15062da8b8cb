# Android's ETC1 codec (package android-libetc1-dev), a reference for the texture decoders' tests and benchmarks.
find_library(ETC1_LIBRARY ETC1 PATHS /usr/lib/x86_64-linux-gnu/android NO_DEFAULT_PATH)
find_path(ETC1_INCLUDE_DIR etc1.h PATHS /usr/include/android/ETC1 NO_DEFAULT_PATH)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(ETC1 REQUIRED_VARS ETC1_LIBRARY ETC1_INCLUDE_DIR)
if(ETC1_FOUND AND NOT TARGET ETC1::ETC1)
  add_library(ETC1::ETC1 UNKNOWN IMPORTED)
  set_target_properties(ETC1::ETC1 PROPERTIES IMPORTED_LOCATION "${ETC1_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${ETC1_INCLUDE_DIR}")
endif()
