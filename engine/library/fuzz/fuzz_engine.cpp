// libFuzzer target: arbitrary bytes as a PDF file through analysis, load,
// information, encryption and save, and as an XMP packet through its update.
#include "VarneloEngine.h"
#include "XmpMetadata.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;

std::u16string U16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

void Exercise(const std::u16string& input, const std::u16string& copy, const std::u16string& output,
              const std::u16string& password, int strength)
{
    const int engine = DPLCreateLibrary();
    // The file's own texts go back in as its new information, as a batch does.
    std::u16string values[9] = {u"1.5", u"Zoë, 東京", u"Title", u"", u"k", u"c", u"p", u"D:20240131235959+01'00'",
                                u"D:2024"};
    const int analysis = DPLAnalyseFile(engine, input.c_str(), password.c_str());
    if (analysis > 0) {
        static const int kItemOfKey[9] = {8, 2, 3, 4, 5, 6, 7, 10, 11};
        for (int key = 0; key < 9; ++key) {
            const char16_t* text = DPLGetAnalysisInfo(engine, analysis, kItemOfKey[key]);
            if (text && DPLStringResultLength(engine) > 0)
                values[key] = std::u16string(text, DPLStringResultLength(engine));
        }
        DPLDeleteAnalysis(engine, analysis);
        DPLDecrypt(engine);
        DPLDecryptFile(engine, input.c_str(), copy.c_str(), password.c_str());
    }
    const int handle = DPLDAOpenFile(engine, input.c_str(), password.c_str());
    if (handle > 0)
        DPLDACloseFile(engine, handle);
    if (DPLLoadFromFile(engine, input.c_str(), password.c_str())) {
        DPLDecrypt(engine);
        for (int key = 0; key < 9; ++key)
            DPLSetInformation(engine, key, values[key].c_str());
        DPLEncrypt(engine, u"owner", u"üser", strength, DPLEncodePermissions(engine, 1, 0, 1, 0, 1, 0, 1, 0));
        DPLSaveToFile(engine, output.c_str());
    }
    DPLReleaseLibrary(engine);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/fuzz_engine-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    g_folder = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)UpdatedXmpPacket(bytes, {{1, "Zoë"}, {2, "T"}, {3, ""}, {7, "D:20240101"}, {8, "x"}});

    const std::string input = g_folder + "/input.pdf";
    FILE* file = std::fopen(input.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    // The cheap revisions most of the time: R5 and R6 spend their time hashing.
    const int strength = size % 8 == 0 ? 4 : static_cast<int>(size % 3);
    Exercise(U16(input), U16(g_folder + "/copy.pdf"), U16(g_folder + "/output.pdf"), size % 2 ? u"user" : u"",
             strength);
    // The engine never writes over a file.
    unlink((g_folder + "/copy.pdf").c_str());
    unlink((g_folder + "/output.pdf").c_str());
    return 0;
}
