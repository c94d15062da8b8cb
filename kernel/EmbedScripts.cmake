# Writes OUTPUT, a C++ source holding the kernel's script resources by name: every file of SCRIPTS
# (paths joined by "|") under its name without extension, as bytes followed by a zero.
string(REPLACE "|" ";" scripts "${SCRIPTS}")
set(arrays "")
set(entries "")
set(index 0)
foreach(script IN LISTS scripts)
  get_filename_component(name "${script}" NAME_WE)
  file(READ "${script}" bytes HEX)
  string(LENGTH "${bytes}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
  string(APPEND arrays "const char resource${index}[] = {\n    ${bytes}'\\0'};\n")
  string(APPEND entries "    {\"${name}\", resource${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from kernel/scripts/ at build time: the kernel's script resources.
#include \"kernel/source/lua_native_interface/KernelResources.h\"

namespace kernel {

namespace {

${arrays}
}

const KernelResource kernelResources[] = {
${entries}};
const size_t kernelResourceCount = ${index};

}
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
