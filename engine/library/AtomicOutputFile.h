// An output file that appears complete or not at all: written under a
// temporary name in the target's folder and renamed into place on Commit.
// Without Commit the temporary file is removed.
#pragma once

#include <cstdio>
#include <string>

class AtomicOutputFile final
{
public:
    // Throws EngineError 403 when the folder takes no new file.
    explicit AtomicOutputFile(const std::string& target);
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    FILE* Stream() const { return m_stream; }
    bool HasWriteError() const;
    // Throws EngineError 403 when the data cannot be flushed or renamed.
    void Commit();

private:
    std::string m_target;
    std::string m_temporary;
    FILE* m_stream = nullptr;
};
