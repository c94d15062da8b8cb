-- The GPU memory categories: which category a GPU resource's memory belongs to.
local PrefixTable = require "configuration.PrefixTable"
local UIColors = require "ui.UIColors"

local localizer = PeliscaApp.localizer

local function category(key, color, parent, onlyDisplayIfData)
  return {
    name = localizer:localString("$$$/tavrel/app/GPUStatsConfig/" .. key),
    color = UIColors[color],
    parent = parent,
    onlyDisplayIfData = onlyDisplayIfData,
  }
end

local textures = category("Textures=Textures", "gpuTex")
local vertexBuffers = category("VertexBuffers=Vertex Buffers", "gpuVertexBuf")
local indexBuffers = category("IndexBuffers=Index Buffers", "gpuIndexBuf")
local compRectangle = category("CompRectangleTextures=Rectangle (compressed)", "gpuRectCompTex", textures, true)
local rectangle = category("RectangleTextures=Rectangle", "gpuRectTex", textures, true)
local compCube = category("CompCubeTextures=Cube (compressed)", "gpuCubeCompTex", textures)
local cube = category("CubeTextures=Cube", "gpuCubeTex", textures)
local compBase = category("CompBaseTextures=Base (compressed)", "gpuBaseCompTex", textures)
local base = category("BaseTextures=Base", "gpuBaseTex", textures)
local programs = category("Programs=Programs", "gpuProg")

local GPUStatsConfig = PrefixTable:new()

-- A compressed texture's memory is taken out of its uncompressed kind (the auxiliary value).
GPUStatsConfig:setMatchMethod("exact")
GPUStatsConfig:addEntry(".3d.resource.mem.texture", base, textures)
GPUStatsConfig:addEntry(".3d.resource.mem.cubetexture", cube, textures)
GPUStatsConfig:addEntry(".3d.resource.mem.rectangletexture", rectangle, textures)
GPUStatsConfig:addEntry(".3d.resource.mem.texture.compressed", compBase, textures, base)
GPUStatsConfig:addEntry(".3d.resource.mem.cubetexture.compressed", compCube, textures, cube)
GPUStatsConfig:addEntry(".3d.resource.mem.rectangletexture.compressed", compRectangle, textures, rectangle)
GPUStatsConfig:addEntry(".3d.resource.mem.program", programs)
GPUStatsConfig:addEntry(".3d.resource.mem.indexbuffer", indexBuffers)
GPUStatsConfig:addEntry(".3d.resource.mem.vertexbuffer", vertexBuffers)

GPUStatsConfig:orderValues({vertexBuffers, indexBuffers, compRectangle, rectangle, compCube, cube, compBase, base,
  textures, programs})

return GPUStatsConfig
