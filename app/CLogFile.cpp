#include "CLogFile.h"

bool CLogFile::Create(const QString&) { return false; }
bool CLogFile::IsOpen() const { return false; }
void CLogFile::Close() {}
void CLogFile::Write(const QString&) {}
void CLogFile::WriteEmptyLine() {}
void CLogFile::SetWriteFailureHandler(std::function<void()> handler) { m_onWriteFailure = std::move(handler); }
bool CLogFile::WriteBytes(const QByteArray&) { return false; }
