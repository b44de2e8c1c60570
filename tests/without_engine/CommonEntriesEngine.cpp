// An engine library that offers only the entries every engine has, none of
// our own additions (DPLLastSystemErrorCode, DPLPasswordFitsStrength,
// DPLPasswordsCoincide). It hands each call to our engine, so a program that
// loads it can do real work.
// Built with LEAVE_OUT_SAVE_TO_FILE it lacks DPLSaveToFile as well.
#include "VarneloEngine.h"

#include <cstdlib>
#include <dlfcn.h>

namespace {

// Looks up the exported function called name in our engine and returns it cast to Entry. If the
// engine cannot be loaded or lacks that name, it aborts, since a wrapper has no error value it
// could return instead.
template <typename Entry>
Entry Ours(const char* name)
{
    // The static is per template instantiation, so each distinct signature opens OUR_ENGINE once,
    // on its first call. RTLD_NOW resolves every symbol up front, and RTLD_LOCAL keeps the
    // engine's symbols out of the global namespace.
    static void* const engine = dlopen(OUR_ENGINE, RTLD_NOW | RTLD_LOCAL);
    void* entry = engine ? dlsym(engine, name) : nullptr;
    if (!entry)
        std::abort();
    return reinterpret_cast<Entry>(entry);
}

// entry names the wrapper being defined, so decltype(&entry) gives its exact pointer type and
// #entry gives the same name to look up. For example, FORWARD(DPLDecrypt, instance) becomes
// Ours<int(*)(int)>("DPLDecrypt")(instance).
#define FORWARD(entry, ...) return Ours<decltype(&entry)>(#entry)(__VA_ARGS__)

} // namespace

extern "C" {

int DPLCreateLibrary(void) { FORWARD(DPLCreateLibrary); }
int DPLReleaseLibrary(int instance) { FORWARD(DPLReleaseLibrary, instance); }
int DPLLastErrorCode(int instance) { FORWARD(DPLLastErrorCode, instance); }
int DPLAnalyseFile(int instance, const char16_t* path, const char16_t* password)
{
    FORWARD(DPLAnalyseFile, instance, path, password);
}
// The returned pointer is handed back exactly as our engine gave it.
const char16_t* DPLGetAnalysisInfo(int instance, int analysisId, int item)
{
    FORWARD(DPLGetAnalysisInfo, instance, analysisId, item);
}
int DPLStringResultLength(int instance) { FORWARD(DPLStringResultLength, instance); }
int DPLDeleteAnalysis(int instance, int analysisId) { FORWARD(DPLDeleteAnalysis, instance, analysisId); }
int DPLDAOpenFile(int instance, const char16_t* path, const char16_t* password)
{
    FORWARD(DPLDAOpenFile, instance, path, password);
}
int DPLDACloseFile(int instance, int handle) { FORWARD(DPLDACloseFile, instance, handle); }
int DPLDecrypt(int instance) { FORWARD(DPLDecrypt, instance); }
int DPLDecryptFile(int instance, const char16_t* inputPath, const char16_t* outputPath, const char16_t* password)
{
    FORWARD(DPLDecryptFile, instance, inputPath, outputPath, password);
}
int DPLLoadFromFile(int instance, const char16_t* path, const char16_t* password)
{
    FORWARD(DPLLoadFromFile, instance, path, password);
}
int DPLSetInformation(int instance, int key, const char16_t* text) { FORWARD(DPLSetInformation, instance, key, text); }
int DPLEncodePermissions(int instance, int print, int copy, int change, int comments, int formFill,
                         int accessibility, int assembly, int highResPrint)
{
    // All eight flags are passed on in their declared order.
    FORWARD(DPLEncodePermissions, instance, print, copy, change, comments, formFill, accessibility, assembly,
            highResPrint);
}
int DPLEncrypt(int instance, const char16_t* owner, const char16_t* user, int strength, int permissions)
{
    FORWARD(DPLEncrypt, instance, owner, user, strength, permissions);
}
#ifndef LEAVE_OUT_SAVE_TO_FILE
int DPLSaveToFile(int instance, const char16_t* path) { FORWARD(DPLSaveToFile, instance, path); }
#endif

} // extern "C"
