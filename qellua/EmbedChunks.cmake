# Writes OUTPUT, a C++ source adding the compiled script modules to a resource manager: every chunk of CHUNKS
# (paths joined by "|", below CHUNK_ROOT, each ".luac") under its upper-cased resource name.
string(REPLACE "|" ";" chunks "${CHUNKS}")
set(arrays "")
set(entries "")
set(index 0)
foreach(chunk IN LISTS chunks)
  file(RELATIVE_PATH relative "${CHUNK_ROOT}" "${chunk}")
  string(REGEX REPLACE "\\.luac$" "" name "${relative}")
  string(REPLACE "/" "_" name "${name}")
  string(TOUPPER "${name}" name)
  file(READ "${chunk}" bytes HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(APPEND arrays "const uint8_t chunk${index}[] = {${bytes}};\n")
  string(APPEND entries "    {u\"${name}\", chunk${index}, sizeof chunk${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from scripts/ at build time: the compiled script modules.
#include \"qellua/EmbeddedScripts.h\"

#include \"toolkit/qelui/utility/ResourceManager.h\"

#include <cstdint>

namespace qellua {

namespace {

${arrays}
struct Chunk {
    const char16_t* name;
    const uint8_t* bytes;
    size_t size;
};

const Chunk chunks[] = {
${entries}};

}

void AddEmbeddedScripts(qelui::utility::ResourceManager& resources)
{
    for (const Chunk& chunk : chunks)
        resources.AddResource(chunk.name, \"lua\", std::vector<uint8_t>(chunk.bytes, chunk.bytes + chunk.size));
}

}
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
