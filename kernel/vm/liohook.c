/* The file-open hook through which the io library opens named files, and its files made close-on-exec. */
#define liohook_c
#define LUA_CORE

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "liohook.h"


static luai_FOpen fopenhook = NULL;


/* The mode with "e" (close-on-exec) after its first letter, where fopen and popen read it whatever follows (a
** ",ccs=" part, say); a mode fopen refuses is refused as before. NULL when out of memory. */
static char *closeonexec (const char *mode) {
  size_t length = strlen(mode);
  char *marked = (char *)malloc(length + 2);
  if (marked == NULL) {
    errno = ENOMEM;
    return NULL;
  }
  if (length == 0)
    marked[0] = '\0';
  else {
    marked[0] = mode[0];
    marked[1] = 'e';
    memcpy(marked + 2, mode + 1, length);  /* the rest with its terminating zero */
  }
  return marked;
}


FILE *luai_fopen (const char *path, const char *mode) {
  luai_FOpen hook = fopenhook;
  char *marked;
  FILE *file;
  if (hook)
    return hook(path, mode);
  marked = closeonexec(mode);
  file = marked ? fopen(path, marked) : NULL;
  free(marked);
  return file;
}


void luai_setfopen (luai_FOpen hook) {
  fopenhook = hook;
}


FILE *luai_popen (lua_State *L, const char *command, const char *mode) {
  char *marked = closeonexec(mode);
  FILE *file = marked ? lua_popen(L, command, marked) : NULL;
  free(marked);
  return file;
}


FILE *luai_tmpfile (void) {
  FILE *file = tmpfile();
  if (file != NULL)
    fcntl(fileno(file), F_SETFD, FD_CLOEXEC);
  return file;
}
