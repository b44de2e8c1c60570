// The input file as libqpdf reads it. libqpdf reads in small pieces and, on
// a stdio stream, seeks before every one of them; here the file is read a
// window at a time, so a read costs a copy, not a system call. Opening a
// document reads little of the file (its start, its end, the cross-reference
// table), so until the whole file is wanted the windows are small, and
// listing a large file reads about what libqpdf alone reads. A save reads the
// whole file: a file of a few mebibytes is then read at once, a larger one a
// quarter mebibyte at a time. The file is read with pread, never mapped:
// another process that truncates the file gives short reads and a refusal,
// not a fault.
#pragma once

#include <qpdf/InputSource.hh>

#include <memory>
#include <string>
#include <sys/stat.h>

// What changes when the file's bytes change. Not the change time: a chmod, a
// new hard link or a backup tool that restores the access time moves it, and
// the bytes are still the same.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileIdentity& other) const;
};

// Throws EngineError 411 (missing) or 401 (a folder, not a regular file, no
// access), with the system's error number where a call failed.
FileIdentity StatInputFile(const std::string& path);

class FileInput final : public InputSource
{
public:
    // Reads nothing yet. Throws EngineError 411 or 401, as StatInputFile.
    explicit FileInput(const std::string& path);
    ~FileInput() override;
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    // The identity of the file when it was opened.
    const FileIdentity& Identity() const { return m_identity; }
    // Whether the open file is still the one that was opened, with the same bytes.
    bool Unchanged() const;
    // Who may read and write the open file now (its mode's 0666 bits); the
    // owner alone when that cannot be told.
    mode_t ReadWriteBits() const;
    // The whole file is read next, as a save reads it: from here on, windows
    // are as large as the whole file, up to a few mebibytes.
    void ExpectWholeRead();
    // Where libqpdf last went to read from the start of something: the data
    // of a stream, while it decodes one.
    qpdf_offset_t LastSeekTarget() const { return m_lastSeekTarget; }

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override { return m_name; }
    qpdf_offset_t tell() override { return m_position; }
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override { m_position = 0; }
    size_t read(char* buffer, size_t length) override;
    void unreadCh(char ch) override;

private:
    // The window of a whole read: the whole file when it is small enough.
    size_t WholeReadWindow() const;
    // Empties the window, which holds size bytes from now on (never more than
    // the room made for it when the file was opened).
    void SetWindowSize(size_t size);
    // Makes the window hold the byte at offset; false at the end of the file.
    bool Load(qpdf_offset_t offset);
    size_t ReadAt(char* buffer, size_t length, qpdf_offset_t offset);

    std::string m_name;
    int m_fd = -1;
    FileIdentity m_identity;
    qpdf_offset_t m_size = 0;
    qpdf_offset_t m_position = 0;
    qpdf_offset_t m_lastSeekTarget = -1;
    size_t m_capacity = 0;
    std::unique_ptr<char[]> m_window;
    qpdf_offset_t m_windowStart = 0;
    size_t m_windowLength = 0;
};
