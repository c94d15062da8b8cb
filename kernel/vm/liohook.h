/* The io library's way of opening a named file: fopen, or the kernel's hook. */
#ifndef liohook_h
#define liohook_h

#include <stdio.h>

#include "lua.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef FILE *(*luai_FOpen) (const char *path, const char *mode);
LUAI_FUNC FILE *luai_fopen (const char *path, const char *mode);
LUAI_FUNC void luai_setfopen (luai_FOpen hook);

#ifdef __cplusplus
}
#endif

#endif
