// Failure codes the engine reports through DPLLastErrorCode, and the
// exception that carries one from deep inside an operation to its entry.
#pragma once

namespace ErrorCode {
constexpr int kNone = 0;
constexpr int kInvalidStrength = 101;
constexpr int kInvalidPermissions = 102;
constexpr int kEncryptEncrypted = 103;
constexpr int kEncryptFailed = 104;
constexpr int kInformationEncrypted = 201;
constexpr int kKeyOutOfRange = 202;
constexpr int kCannotOpenInput = 401;
constexpr int kOutputExists = 402;
constexpr int kCannotOpenOutput = 403;
constexpr int kInvalidPassword = 404;
constexpr int kAlreadyEncrypted = 406;
constexpr int kDamaged = 409;
constexpr int kFileNotFound = 411;
constexpr int kInvalidHandle = 501;
} // namespace ErrorCode

struct EngineError
{
    int code;
    // The system's error number behind the failure, 0 when it has none.
    int systemError = 0;
};
