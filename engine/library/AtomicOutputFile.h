// An output file that appears complete or not at all, and never in place of
// another file. It is written unnamed in the target's folder (or, where the
// file system has no unnamed files, under a hidden temporary name that the
// writer holds locked) and gets the target's name on Commit through a call
// that fails when the name is taken instead of replacing what is there.
// Without Commit nothing stays behind; a named temporary file that a killed
// writer left is removed by the first save into that folder while the
// library is loaded. Every EngineError thrown here carries the system's error
// number of the call that failed.
#pragma once

#include <qpdf/Pipeline.hh>

#include <memory>
#include <string>
#include <sys/types.h>

// The owner's alone: the mode of decrypted copies, from the first byte on.
constexpr mode_t kPrivateFileMode = 0600;

class AtomicOutputFile final : public Pipeline
{
public:
    // mode: the permission bits of the new file, from the first byte on; the
    // umask narrows them as it does for any new file. Throws EngineError 403
    // when the folder takes no new file.
    AtomicOutputFile(const std::string& target, mode_t mode);
    ~AtomicOutputFile() override;
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    // The writer's bytes. These never throw: libqpdf calls them from
    // destructors. The first failure is kept, and later bytes are dropped.
    void write(unsigned char const* data, size_t length) override;
    void finish() override;
    // The system's error number of the first failed write, 0 when none failed.
    int WriteError() const { return m_writeError; }

    // Throws EngineError 403 when any of the data did not reach the file.
    void CheckWritten();
    // Gives the file the target's name. Throws EngineError 402 when a file of
    // that name exists by now, 403 when the name cannot be made.
    void Commit();

private:
    void Flush();
    void WriteAll(const unsigned char* data, size_t length);
    void GiveName();

    std::string m_target;
    std::string m_temporary; // empty while the file is unnamed
    int m_fd = -1;
    std::unique_ptr<unsigned char[]> m_buffer;
    size_t m_buffered = 0;
    int m_writeError = 0;
    bool m_committed = false;
};
