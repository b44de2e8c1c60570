// The C entries: each finds its instance, runs the operation under the
// instance's lock and turns every failure into a result and an error code.
// Nothing thrown inside ever crosses this boundary.
#include "VarneloEngine.h"

#include "Encryption.h"
#include "EngineError.h"
#include "EngineInstance.h"
#include "TextCodec.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

std::mutex g_registryMutex;
int g_nextInstance = 1;

// Never destroyed: an instance still open at exit would otherwise be freed
// after libqpdf's own statics are gone.
std::map<int, std::shared_ptr<EngineInstance>>& Instances()
{
    static auto* instances = new std::map<int, std::shared_ptr<EngineInstance>>;
    return *instances;
}

std::shared_ptr<EngineInstance> FindInstance(int instance)
{
    std::lock_guard lock(g_registryMutex);
    const auto found = Instances().find(instance);
    return found == Instances().end() ? nullptr : found->second;
}

// Reads what an instance reports of its last call, leaving that report as it
// is; gives missing when there is no such instance, failed when the read throws.
template <typename Read>
int Query(int instance, int missing, int failed, Read&& read)
{
    try {
        const std::shared_ptr<EngineInstance> engine = FindInstance(instance);
        if (!engine)
            return missing;
        std::lock_guard lock(engine->Mutex());
        return read(*engine);
    } catch (...) {
        return failed;
    }
}

// Runs work(engine); gives its result and records code 0, or records the
// failure's code and gives failed. Unexpected exceptions count as
// unexpectedCode.
template <typename Result, typename Work>
Result Run(int instance, Result failed, int unexpectedCode, Work&& work)
{
    try {
        const std::shared_ptr<EngineInstance> engine = FindInstance(instance);
        if (!engine)
            return failed;
        std::lock_guard lock(engine->Mutex());
        try {
            Result result = work(*engine);
            engine->SetLastErrorCode(ErrorCode::kNone);
            return result;
        } catch (const EngineError& e) {
            engine->SetLastErrorCode(e.code, e.systemError);
        } catch (...) {
            engine->SetLastErrorCode(unexpectedCode);
        }
    } catch (...) {
    }
    return failed;
}

} // namespace

extern "C" {

int DPLCreateLibrary(void)
{
    try {
        auto engine = std::make_shared<EngineInstance>();
        std::lock_guard lock(g_registryMutex);
        const int id = g_nextInstance++;
        Instances().emplace(id, std::move(engine));
        return id;
    } catch (...) {
        return 0;
    }
}

int DPLReleaseLibrary(int instance)
{
    std::shared_ptr<EngineInstance> released;
    try {
        std::lock_guard lock(g_registryMutex);
        const auto found = Instances().find(instance);
        if (found == Instances().end())
            return 0;
        released = std::move(found->second);
        Instances().erase(found);
    } catch (...) {
        return 0;
    }
    // Waits for a call still running on another thread, then frees outside the registry lock.
    try {
        std::lock_guard lock(released->Mutex());
    } catch (...) {
    }
    return 1;
}

int DPLLastErrorCode(int instance)
{
    return Query(instance, ErrorCode::kInvalidHandle, ErrorCode::kEncryptFailed,
                 [](const EngineInstance& e) { return e.LastErrorCode(); });
}

int DPLLastSystemErrorCode(int instance)
{
    return Query(instance, 0, 0, [](const EngineInstance& e) { return e.LastSystemErrorCode(); });
}

int DPLAnalyseFile(int instance, const char16_t* path, const char16_t* password)
{
    return Run(instance, 0, ErrorCode::kDamaged,
               [&](EngineInstance& e) { return e.AnalyseFile(ToU16(path), ToU16(password)); });
}

const char16_t* DPLGetAnalysisInfo(int instance, int analysisId, int item)
{
    return Run(instance, u"", ErrorCode::kEncryptFailed,
               [&](EngineInstance& e) { return e.AnalysisInfo(analysisId, item).c_str(); });
}

int DPLStringResultLength(int instance)
{
    return Query(instance, 0, 0, [](const EngineInstance& e) { return static_cast<int>(e.TextResult().size()); });
}

int DPLDeleteAnalysis(int instance, int analysisId)
{
    return Run(instance, 0, ErrorCode::kEncryptFailed, [&](EngineInstance& e) {
        e.DeleteAnalysis(analysisId);
        return 1;
    });
}

int DPLDAOpenFile(int instance, const char16_t* path, const char16_t* password)
{
    return Run(instance, 0, ErrorCode::kDamaged,
               [&](EngineInstance& e) { return e.DAOpenFile(ToU16(path), ToU16(password)); });
}

int DPLDACloseFile(int instance, int handle)
{
    return Run(instance, 0, ErrorCode::kEncryptFailed, [&](EngineInstance& e) {
        e.DACloseFile(handle);
        return 1;
    });
}

int DPLDecrypt(int instance)
{
    return Run(instance, 0, ErrorCode::kEncryptFailed, [&](EngineInstance& e) {
        e.Decrypt();
        return 1;
    });
}

int DPLDecryptFile(int instance, const char16_t* inputPath, const char16_t* outputPath, const char16_t* password)
{
    return Run(instance, 0, ErrorCode::kDamaged, [&](EngineInstance& e) {
        e.DecryptFile(ToU16(inputPath), ToU16(outputPath), ToU16(password));
        return 1;
    });
}

int DPLLoadFromFile(int instance, const char16_t* path, const char16_t* password)
{
    return Run(instance, 0, ErrorCode::kDamaged, [&](EngineInstance& e) {
        e.LoadFromFile(ToU16(path), ToU16(password));
        return 1;
    });
}

int DPLSetInformation(int instance, int key, const char16_t* text)
{
    return Run(instance, 0, ErrorCode::kEncryptFailed, [&](EngineInstance& e) {
        e.SetInformation(key, ToU16(text));
        return 1;
    });
}

int DPLEncodePermissions(int instance, int print, int copy, int change, int comments, int formFill,
                         int accessibility, int assembly, int highResPrint)
{
    return Run(instance, 0, ErrorCode::kInvalidPermissions, [&](EngineInstance&) {
        return EncodePermissionValue({print != 0, copy != 0, change != 0, comments != 0, formFill != 0,
                                      accessibility != 0, assembly != 0, highResPrint != 0});
    });
}

int DPLEncrypt(int instance, const char16_t* owner, const char16_t* user, int strength, int permissions)
{
    return Run(instance, 0, ErrorCode::kEncryptFailed, [&](EngineInstance& e) {
        e.Encrypt(ToU16(owner), ToU16(user), strength, permissions);
        return 1;
    });
}

int DPLSaveToFile(int instance, const char16_t* path)
{
    return Run(instance, 0, ErrorCode::kEncryptFailed, [&](EngineInstance& e) {
        e.SaveToFile(ToU16(path));
        return 1;
    });
}

// The password goes through the very step that DPLEncrypt takes, so the two
// never disagree.
int DPLPasswordFitsStrength(int instance, const char16_t* password, int strength)
{
    return Run(instance, 0, ErrorCode::kEncryptFailed, [&](EngineInstance&) {
        MakeEncryptionSettings(ToU16(password), std::u16string(), strength, EncodePermissionValue({}));
        return 1;
    });
}

// As DPLPasswordFitsStrength: the very question that DPLEncrypt asks.
int DPLPasswordsCoincide(int instance, const char16_t* owner, const char16_t* user, int strength)
{
    return Run(instance, 0, ErrorCode::kEncryptFailed, [&](EngineInstance&) {
        return PasswordsCoincide(ToU16(owner), ToU16(user), strength) ? 1 : 0;
    });
}

} // extern "C"
