/* The io library's way of opening files: fopen, or the kernel's hook, for named files; popen and tmpfile. Every
** file it makes is close-on-exec: the programs a script starts (os.execute, io.popen) do not get it. */
#ifndef liohook_h
#define liohook_h

#include <stdio.h>

#include "lua.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef FILE *(*luai_FOpen) (const char *path, const char *mode);
/* The hook, when set, opens the file in its own way with the script's mode as given. */
LUAI_FUNC FILE *luai_fopen (const char *path, const char *mode);
LUAI_FUNC void luai_setfopen (luai_FOpen hook);
LUAI_FUNC FILE *luai_popen (lua_State *L, const char *command, const char *mode);
LUAI_FUNC FILE *luai_tmpfile (void);

#ifdef __cplusplus
}
#endif

#endif
