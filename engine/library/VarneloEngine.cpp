// Placeholder entries until the engine lands: every call fails with 104.
#include "VarneloEngine.h"

extern "C" {
int DPLCreateLibrary(void) { return 1; }
int DPLReleaseLibrary(int) { return 1; }
int DPLLastErrorCode(int) { return 104; }
int DPLAnalyseFile(int, const char16_t*, const char16_t*) { return 0; }
const char16_t* DPLGetAnalysisInfo(int, int, int) { return u""; }
int DPLStringResultLength(int) { return 0; }
int DPLDeleteAnalysis(int, int) { return 0; }
int DPLDAOpenFile(int, const char16_t*, const char16_t*) { return 0; }
int DPLDACloseFile(int, int) { return 0; }
int DPLDecrypt(int) { return 0; }
int DPLDecryptFile(int, const char16_t*, const char16_t*, const char16_t*) { return 0; }
int DPLLoadFromFile(int, const char16_t*, const char16_t*) { return 0; }
int DPLSetInformation(int, int, const char16_t*) { return 0; }
int DPLEncodePermissions(int, int, int, int, int, int, int, int, int) { return 0; }
int DPLEncrypt(int, const char16_t*, const char16_t*, int, int) { return 0; }
int DPLSaveToFile(int, const char16_t*) { return 0; }
}
