// libqpdf's writer gathers every stream in a heap buffer of its own and frees
// it once the stream is written. With glibc's defaults the heap hands those
// pages back to the system after every stream and faults them in again for
// the next one: a fifth of the time a file of large images takes. Sixteen
// mebibytes kept spare on top of the heap measured as fast as any larger pad.
// A setting of the whole process, so it is made where a program starts.
#pragma once

#include <malloc.h>

inline void KeepHeapTopPad()
{
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
}
