// Abstract byte stream that the TrueType renderer reads font files through, and its
// implementation over a C stream.
#pragma once

#include "core/VXTypes.h"

#include <cstdint>
#include <cstdio>

class DataStream {
public:
    virtual ~DataStream() = default;
    // 1 on success.
    virtual int Open(const VXChar* path, uint32_t flags) = 0;
    // The new position, or -1.
    virtual int32_t Seek(int32_t offset, int origin) = 0;
    // Element size and count, like the C stream functions; returns whole elements moved.
    virtual uint32_t Read(void* buffer, uint32_t size, uint32_t count) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t size, uint32_t count) = 0;
    virtual int32_t Tell() = 0;
    virtual void Close() = 0;
};

class FileDataStream : public DataStream {
public:
    static constexpr uint32_t kSeekFailed = 2, kReadFailed = 3, kWriteFailed = 4;

    ~FileDataStream() override { Close(); }
    int Open(const VXChar* path, uint32_t flags) override;
    int32_t Seek(int32_t offset, int origin) override;
    uint32_t Read(void* buffer, uint32_t size, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t size, uint32_t count) override;
    int32_t Tell() override;
    void Close() override;
    uint32_t GetError() const { return m_error; }

private:
    uint32_t m_error = 0;
    FILE* m_stream = nullptr;
};
