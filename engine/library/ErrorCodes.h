// The failure codes that DPLLastErrorCode gives, shared by the engine and the
// program that loads it, and the one code of the program's own binding.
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
// Never given by an engine: the program's binding gives it when the library,
// or an entry it must have, could not be loaded.
constexpr int kEngineUnavailable = 900;
} // namespace ErrorCode
