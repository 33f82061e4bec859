// The updater's own small HTTP/1.1 client: whole files into local files, one pack block by
// byte range into memory, and the length of a remote file. One connection per request; the
// window stays alive through the pump callback while a request waits for data.
#pragma once

#include "core/VXTypes.h"
#include "platform/Socket.h"

#include <cstdint>
#include <string>
#include <vector>

// Result codes of the three requests.
enum VXHttpResult : int32_t {
    VXHTTP_OK = 0,
    VXHTTP_BAD_URL = 1,          // not "http://", or an unusable host or port
    VXHTTP_CONNECT = 2,          // the connection could not be made
    VXHTTP_HEAD = 3,             // request not sent, or no well-formed reply head
    VXHTTP_STATUS = 4,           // status outside 200-299, or a reply that is not what was asked
    VXHTTP_LOCAL_FILE = 5,       // the local file could not be opened or written
    VXHTTP_BODY = 6,             // the body ended before its length (time-out, stop, close, error)
    VXHTTP_NOT_SATISFIABLE = 8,  // status 416
    VXHTTP_ABORTED = 10,         // the abort query asked to stop after a block
};

class VXHttpDownloader {
public:
    using StartCallback = void (*)(int32_t length);
    using ProgressCallback = void (*)(int32_t done, int32_t total);
    using PumpCallback = void (*)();
    using AbortQuery = int (*)();

    static constexpr uint32_t kBlockSize = 1048576;              // one pack block
    static constexpr uint32_t kRangeBufferSize = kBlockSize + 1024;
    static constexpr uint32_t kWaitLimitMs = 3000;               // no data for this long ends a body
    static constexpr uint32_t kHeadLimit = 8192;                 // a reply head must end within this
    static constexpr uint32_t kConnectTimeoutMs = 10000;

    VXHttpDownloader() = default;
    ~VXHttpDownloader() { Close(); }
    VXHttpDownloader(const VXHttpDownloader&) = delete;
    VXHttpDownloader& operator=(const VXHttpDownloader&) = delete;

    // Null callbacks are not called.
    StartCallback onStart = nullptr;       // announced length (-1 when unknown), whole files only
    ProgressCallback onProgress = nullptr; // after each received block
    PumpCallback onPump = nullptr;         // whenever a receive finds nothing waiting
    AbortQuery isAborting = nullptr;       // non-zero: stop

    // GET without a range, the body appended to the local file.
    int32_t DownloadFile(const VXChar* url, const VXChar* localPath);
    // GET of bytes start .. start + 1048575 into buffer (capacity bytes, at least the block);
    // on VXHTTP_OK *received holds the bytes stored. packLength is the progress figure.
    int32_t DownloadRange(const VXChar* url, uint8_t* buffer, uint32_t capacity, int32_t* received,
                          int32_t start, int32_t packLength);
    // GET with "Range: bytes=0-"; *length is the announced Content-Length (-1 when absent).
    int32_t QueryRemoteSize(const VXChar* url, int32_t* length);

    // Bytes per 1024 ms of body time; 0 until 1024 ms have been counted.
    uint32_t Rate() const;
    uint64_t ByteCount() const { return byteCount_; }
    uint64_t TimeCount() const { return timeCount_; }
    // True when the open connection holds bytes not yet read, waiting up to waitMs for them; the
    // window's pump pass ends early on it so that a download is not held back by a full pass.
    bool DataWaiting(uint32_t waitMs) const;

    // Closes the connection and forgets the last reply head; returns 1.
    int Close();

    // The local file of the last VXHTTP_LOCAL_FILE and the system's error number then.
    const std::u16string& LocalFailurePath() const { return localFailurePath_; }
    int LocalFailureError() const { return localFailureError_; }

    // The last reply head (or the request while it is being sent).
    const std::string& Text() const { return text_; }
    // What the server answered to the last request, "404 Not Found": the status code and its
    // reason from the reply head (printable ASCII, cut at 80 characters); "" when no reply head
    // came.
    std::string StatusLine() const;

    // URL pieces: host (with any ":port" kept for the Host line), connection port and path.
    struct Url {
        std::string host;     // as written, for the Host line
        std::string hostName; // without the port, for the connection
        uint16_t port = 80;
        std::string path;
    };
    static int32_t SplitUrl(const VXChar* url, Url* out);
    // start < 0: no Range line; end <= start: a Range line without an end.
    static std::string BuildRequest(const std::string& host, const std::string& path, int32_t start, int32_t end);

    // Reply head parts. StatusCode gives -1 unless the head starts "HTTP/1.x nnn".
    static int StatusCode(const std::string& head);
    // The value of a header line, name compared without regard to case; false when absent.
    static bool FindHeader(const std::string& head, const char* name, std::string* value);
    // Content-Length: -1 when absent, -2 when present but not a number from 0 to 2^31 - 1.
    static int64_t ContentLength(const std::string& head);

private:
    enum class Wait { kData, kClosed, kTimeout, kAborted, kError };

    // Connect, send, read the head and check the status. rangeStart >= 0 marks a range request.
    int32_t Begin(const VXChar* url, int32_t start, int32_t end, int64_t* length);
    int32_t ReadHead();
    // Up to n bytes (held-back bytes after the head first); 0 with *why set when none came.
    long Receive(void* buffer, size_t n, Wait* why);
    void CloseSocket();
    void NoteLocalFailure(const VXChar* localPath);

    platform::TcpSocket socket_;
    std::string text_;
    std::vector<uint8_t> pending_; // bytes that came with the head
    size_t pendingAt_ = 0;
    std::u16string localFailurePath_;
    int localFailureError_ = 0;
    uint64_t byteCount_ = 0;
    uint64_t timeCount_ = 0;
};
