/*
 * Implements the byte stream over a C FILE: Open takes the handle, the other calls work on it, and
 * Close gives it back. Without an open file, Read and Write move nothing and Seek and Tell answer
 * -1. Failed seeks, reads and writes leave their code in m_error.
 */
#include "resources/VXDataStream.h"

#include "core/VXFile.h"
#include "core/VXString.h"
#include "platform/Files.h"

int FileDataStream::Open(const VXChar* path, uint32_t flags) {
    // Reopening drops the previous file first, so a failed Open leaves the stream closed.
    Close();
    if (!path)
        return 0;
    m_stream = platform::OpenFile(std::u16string_view(path, WideLength(path)), VXFile::StreamMode(flags));
    return m_stream ? 1 : 0;
}

int32_t FileDataStream::Seek(int32_t offset, int origin) {
    if (!m_stream || std::fseek(m_stream, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END) != 0) {
        m_error = kSeekFailed;
        return -1;
    }
    return Tell();
}

uint32_t FileDataStream::Read(void* buffer, uint32_t size, uint32_t count) {
    if (!m_stream || !buffer)
        return 0;
    size_t n = std::fread(buffer, size, count, m_stream);
    // A short count alone may just be the end of the file; only a stream error is recorded.
    if (std::ferror(m_stream))
        m_error = kReadFailed;
    return static_cast<uint32_t>(n);
}

uint32_t FileDataStream::Write(const void* buffer, uint32_t size, uint32_t count) {
    if (!m_stream || !buffer)
        return 0;
    size_t n = std::fwrite(buffer, size, count, m_stream);
    if (std::ferror(m_stream))
        m_error = kWriteFailed;
    return static_cast<uint32_t>(n);
}

int32_t FileDataStream::Tell() {
    if (!m_stream)
        return -1;
    long position = std::ftell(m_stream);
    // Where long is 64 bits, a position past INT32_MAX does not fit the result and is answered as
    // -1.
    return position < 0 || position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

void FileDataStream::Close() {
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
}
