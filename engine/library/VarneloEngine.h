// The C interface of the VarneloEngine PDF library. Texts are UTF-16,
// NUL-terminated on input. Every entry takes the instance id first and never
// lets an exception out: failures show as 0 (or an empty text) and a code
// from DPLLastErrorCode.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VARNELO_ENGINE_BUILD)
#define DPL_EXPORT __attribute__((visibility("default")))
#else
#define DPL_EXPORT
#endif

DPL_EXPORT int DPLCreateLibrary(void);
DPL_EXPORT int DPLReleaseLibrary(int instance);
DPL_EXPORT int DPLLastErrorCode(int instance);
// The system's error number (errno) behind the last failure, 0 when it had none.
DPL_EXPORT int DPLLastSystemErrorCode(int instance);

DPL_EXPORT int DPLAnalyseFile(int instance, const char16_t* path, const char16_t* password);
DPL_EXPORT const char16_t* DPLGetAnalysisInfo(int instance, int analysisId, int item);
DPL_EXPORT int DPLStringResultLength(int instance);
DPL_EXPORT int DPLDeleteAnalysis(int instance, int analysisId);

DPL_EXPORT int DPLDAOpenFile(int instance, const char16_t* path, const char16_t* password);
DPL_EXPORT int DPLDACloseFile(int instance, int handle);

DPL_EXPORT int DPLDecrypt(int instance);
DPL_EXPORT int DPLDecryptFile(int instance, const char16_t* inputPath,
                              const char16_t* outputPath, const char16_t* password);

DPL_EXPORT int DPLLoadFromFile(int instance, const char16_t* path, const char16_t* password);
DPL_EXPORT int DPLSetInformation(int instance, int key, const char16_t* text);
DPL_EXPORT int DPLEncodePermissions(int instance, int print, int copy, int change,
                                    int comments, int formFill, int accessibility,
                                    int assembly, int highResPrint);
DPL_EXPORT int DPLEncrypt(int instance, const char16_t* owner, const char16_t* user,
                          int strength, int permissions);
DPL_EXPORT int DPLSaveToFile(int instance, const char16_t* path);
// 1 when DPLEncrypt can use the password at this strength; otherwise 0, and
// DPLLastErrorCode gives the code DPLEncrypt would give for it.
DPL_EXPORT int DPLPasswordFitsStrength(int instance, const char16_t* password, int strength);
// 1 when DPLEncrypt refuses the two passwords because this strength prepares
// them into one password; 0 when it keeps them apart, or when either of them
// cannot be used at this strength (DPLPasswordFitsStrength says which).
DPL_EXPORT int DPLPasswordsCoincide(int instance, const char16_t* owner, const char16_t* user, int strength);

#ifdef __cplusplus
}
#endif
