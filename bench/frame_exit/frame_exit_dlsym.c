/* The dlsym frame_exit.so stands in for (frame_exit.cpp): the swap entries
 * are its own, every other lookup goes on to the real dlsym, which must take
 * our caller for its own. A lookup of RTLD_NEXT is resolved from the object
 * that calls dlsym (libomp finds a tool that way): with a frame of ours in
 * between, the search would start after this library, and libomp would find
 * its own entry and call itself for ever. Hence a tail call, in C so that no
 * cleanup stands in its way: GCC makes one wherever sibling calls are on,
 * clang when told to. */

#include <stddef.h>

void* FrameExitOwnEntry(const char* name);
void* (*FrameExitRealDlsym(void))(void*, const char*);

#if defined(__clang__)
#define QD_TAIL_CALL __attribute__((musttail))
#else
#define QD_TAIL_CALL
__attribute__((optimize("optimize-sibling-calls")))
#endif
void* dlsym(void* handle, const char* name)
{
    void* own = FrameExitOwnEntry(name);
    if (own)
        return own;
    void* (*real)(void*, const char*) = FrameExitRealDlsym();
    if (!real)
        return NULL;
    QD_TAIL_CALL return real(handle, name);
}
