/* The file-open hook through which the io library opens named files. */
#define liohook_c
#define LUA_CORE

#include <stdio.h>

#include "liohook.h"


static luai_FOpen fopenhook = NULL;


FILE *luai_fopen (const char *path, const char *mode) {
  luai_FOpen hook = fopenhook;
  return hook ? hook(path, mode) : fopen(path, mode);
}


void luai_setfopen (luai_FOpen hook) {
  fopenhook = hook;
}
