// The General functions over the screen and image files: captureBitmap, compareBitmaps and getPixels.
#pragma once

struct lua_State;

namespace pelisca {

// captureBitmap(file, x, y, width, height): the screen area (x, y + 5) of width by height - 25 pixels saved as PNG;
// x and y both -1 place it at the 25th marker pixel (red over green over blue) found on the screen.
int CaptureBitmap(lua_State* L);
// compareBitmaps(fileA, fileB [, trim]): true, or false and the reason.
int CompareBitmaps(lua_State* L);
// getPixels(x, y, width, height): blue, green and red of each pixel, row by row.
int GetPixels(lua_State* L);

}
