/*
 * Fetches http resources: a whole one into a file, one block into memory, or just the head to
 * learn a size. All three go through Begin, which connects, sends the request, reads the reply's
 * head and turns its status into a result; the body then comes from Receive. text_ holds first the
 * request and then the head, and it outlives the socket so that StatusLine can still quote the
 * reply. Each connection serves one request and is closed when the call ends. Receive counts bytes
 * and the download loops count time, and Rate divides the two.
 */
#include "updater/VXHttpDownloader.h"

#include "core/VXFile.h"
#include "core/VXString.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Plain ASCII folding, which does not depend on the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// The callbacks take 32-bit numbers. A length of -1, meaning not announced, passes through
// unchanged.
int32_t ClampToInt32(int64_t v) {
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace

int32_t VXHttpDownloader::SplitUrl(const VXChar* url, Url* out) {
    static const char kScheme[] = "http://";
    if (!url || !out)
        return VXHTTP_BAD_URL;
    uint32_t n = WideLength(url);
    if (n < 7)
        return VXHTTP_BAD_URL;
    // The scheme must be in lower case.
    for (int i = 0; i < 7; ++i)
        if (url[i] != static_cast<VXChar>(kScheme[i]))
            return VXHTTP_BAD_URL;
    // Only printable ASCII goes on the wire: a blank, CR or LF would break the request line.
    std::string rest;
    rest.reserve(n - 7);
    for (uint32_t i = 7; i < n; ++i) {
        if (url[i] <= 0x20 || url[i] >= 0x7F)
            return VXHTTP_BAD_URL;
        rest.push_back(static_cast<char>(url[i]));
    }
    // Without a slash the whole rest is the host and the path becomes "/".
    size_t slash = rest.find('/');
    out->host = rest.substr(0, slash);
    out->path = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    // host keeps its port for the Host header, while hostName is what gets connected to. From
    // "h:8080/a" come host "h:8080", hostName "h", port 8080 and path "/a".
    out->hostName = out->host;
    out->port = 80;
    // From here on a bad host or port is answered like a failed connection, not like a bad URL.
    if (out->host.empty() || out->host.size() > 255)
        return VXHTTP_CONNECT;
    size_t colon = out->host.find(':');
    if (colon != std::string::npos) {
        std::string digits = out->host.substr(colon + 1);
        // Five digits at most keep strtol from overflowing; values such as 70000 are turned away
        // by the range check below.
        if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
            return VXHTTP_CONNECT;
        long port = std::strtol(digits.c_str(), nullptr, 10);
        if (port < 1 || port > 65535)
            return VXHTTP_CONNECT;
        out->port = static_cast<uint16_t>(port);
        out->hostName = out->host.substr(0, colon);
        if (out->hostName.empty())
            return VXHTTP_CONNECT;
    }
    return VXHTTP_OK;
}

std::string VXHttpDownloader::BuildRequest(const std::string& host, const std::string& path, int32_t start,
                                           int32_t end) {
    std::string r = "GET " + path + " HTTP/1.1\r\n";
    r += "Host:" + host + "\r\n";
    r += "Accept:*/*\r\n";
    r += "User-Agent:Mozilla/4.0 ( compatible; MSIE 5.00; Windows 98 )\r\n";
    r += "Connection:Keep-Alive\r\n";
    // A negative start asks for the whole resource. An end that is not above start leaves the
    // range open, so 0 and -1 give "bytes=0-".
    if (start >= 0) {
        r += "Range: bytes=" + std::to_string(static_cast<uint32_t>(start)) + "-";
        if (end > start)
            r += std::to_string(static_cast<uint32_t>(end));
        r += "\r\n";
    }
    r += "\r\n";
    return r;
}

int VXHttpDownloader::StatusCode(const std::string& head) {
    // "HTTP/1.x nnn", then a blank or the end of the line.
    if (head.size() < 12 || head.compare(0, 7, "HTTP/1.") != 0 || !isdigit(static_cast<unsigned char>(head[7])) ||
        head[8] != ' ')
        return -1;
    // Built digit by digit: "206" gives 2, 20, then 206.
    int code = 0;
    for (int i = 9; i < 12; ++i) {
        if (!isdigit(static_cast<unsigned char>(head[i])))
            return -1;
        code = code * 10 + (head[i] - '0');
    }
    if (head.size() > 12 && head[12] != ' ' && head[12] != '\r')
        return -1;
    return code;
}

std::string VXHttpDownloader::StatusLine() const {
    // text_ may hold a request, or nothing after Close; neither parses as a status, so the answer
    // is empty.
    if (StatusCode(text_) < 0)
        return {};
    const size_t end = text_.find("\r\n");
    std::string line;
    // The reason is the server's own text: only what a label and a terminal show as it is.
    for (size_t i = 9; i < text_.size() && i < end && line.size() < 80; ++i)
        line.push_back(text_[i] >= 0x20 && text_[i] < 0x7F ? text_[i] : '?');
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

// The search begins after the first line end, which leaves out the status line, and stops at the
// empty line. The first matching header wins, and blanks around its name and value are dropped, so
// "Content-Length : 42" yields "42".
bool VXHttpDownloader::FindHeader(const std::string& head, const char* name, std::string* value) {
    size_t line = head.find("\r\n");
    while (line != std::string::npos) {
        line += 2;
        size_t end = head.find("\r\n", line);
        if (end == std::string::npos || end == line)
            return false;
        size_t colon = head.find(':', line);
        // find may run on into a later line, so a colon past this line's end does not count.
        if (colon != std::string::npos && colon < end) {
            size_t nameEnd = colon;
            while (nameEnd > line && IsBlank(head[nameEnd - 1]))
                --nameEnd;
            if (EqualsNoCase(head.substr(line, nameEnd - line), name)) {
                size_t v = colon + 1, e = end;
                while (v < e && IsBlank(head[v]))
                    ++v;
                while (e > v && IsBlank(head[e - 1]))
                    --e;
                if (value)
                    *value = head.substr(v, e - v);
                return true;
            }
        }
        line = end;
    }
    return false;
}

// -1 means that there is no such header, -2 that its value cannot be used. Ten digits cannot
// overflow 64 bits, and 2147483648, one above INT32_MAX, gives -2.
int64_t VXHttpDownloader::ContentLength(const std::string& head) {
    std::string v;
    if (!FindHeader(head, "Content-Length", &v))
        return -1;
    if (v.empty() || v.size() > 10)
        return -2;
    int64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return -2;
        n = n * 10 + (c - '0');
    }
    return n > INT32_MAX ? -2 : n;
}

uint32_t VXHttpDownloader::Rate() const {
    // A shorter time would shift to 0 and divide by it. 300000 bytes in 2500 ms count as two units
    // and give 150000.
    if (timeCount_ < 1024)
        return 0;
    uint64_t r = byteCount_ / (timeCount_ >> 10);
    return r > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(r);
}

int VXHttpDownloader::Close() {
    CloseSocket();
    // Unlike CloseSocket, this also forgets the reply, so StatusLine is empty afterwards.
    text_.clear();
    return 1;
}

void VXHttpDownloader::CloseSocket() {
    socket_.Close();
    pending_.clear();
    pendingAt_ = 0;
}

bool VXHttpDownloader::DataWaiting(uint32_t waitMs) const {
    if (!socket_.IsOpen())
        return false;
    if (socket_.Available() > 0)
        return true;
    // A hang-up also wakes the poll; it holds no bytes, so it does not count.
    return waitMs && socket_.PollReadable(waitMs) > 0 && socket_.Available() > 0;
}

// Returns one byte or more, often fewer than n, or 0 with the reason in why. Callers must loop
// until they have what they need.
long VXHttpDownloader::Receive(void* buffer, size_t n, Wait* why) {
    // Body bytes that came along with the head go out first. They were added to byteCount_ when
    // they arrived, so they are not counted again.
    if (pendingAt_ < pending_.size()) {
        size_t take = std::min(n, pending_.size() - pendingAt_);
        std::memcpy(buffer, pending_.data() + pendingAt_, take);
        pendingAt_ += take;
        return static_cast<long>(take);
    }
    if (!socket_.IsOpen()) {
        *why = Wait::kError;
        return 0;
    }
    // The limit runs from the start of this call, so it measures silence: a slow transfer that
    // keeps delivering is not cut off.
    const uint32_t start = platform::TickCount();
    for (;;) {
        // A blocking read would hold up the pump, the time limit and the abort query, which all
        // run between attempts.
        long r = socket_.Receive(buffer, n, false, /*dontWait=*/true);
        if (r > 0) {
            byteCount_ += static_cast<uint64_t>(r);
            return r;
        }
        if (r == 0) {
            *why = Wait::kClosed;
            return 0;
        }
        if (r != platform::kSocketWouldBlock) {
            *why = Wait::kError;
            return 0;
        }
        if (onPump)
            onPump();
        if (ElapsedTicks(start, platform::TickCount()) >= kWaitLimitMs) {
            *why = Wait::kTimeout;
            return 0;
        }
        if (isAborting && isAborting()) {
            *why = Wait::kAborted;
            return 0;
        }
        // A short real wait keeps the pump called often while not spinning the processor.
        socket_.PollReadable(20);
    }
}

int32_t VXHttpDownloader::ReadHead() {
    text_.clear();
    pending_.clear();
    pendingAt_ = 0;
    char chunk[2048];
    for (;;) {
        Wait why = Wait::kError;
        long n = Receive(chunk, sizeof chunk, &why);
        if (n <= 0)
            return VXHTTP_HEAD;
        // The blank line may be split between two reads. If 100 bytes ended in the first three of
        // its four characters, the search resumes at 97 and still finds it.
        size_t from = text_.size() >= 3 ? text_.size() - 3 : 0;
        text_.append(chunk, static_cast<size_t>(n));
        size_t end = text_.find("\r\n\r\n", from);
        if (end != std::string::npos && end + 4 <= kHeadLimit) {
            // Bytes after the blank line are the start of the body.
            pending_.assign(text_.begin() + static_cast<long>(end + 4), text_.end());
            // The empty line stays in text_, because FindHeader needs it to know where the headers
            // end. The body bytes must be copied out before this cut.
            text_.resize(end + 4);
            return VXHTTP_OK;
        }
        if (text_.size() >= kHeadLimit)
            return VXHTTP_HEAD; // never taken as body
        if (isAborting && isAborting())
            return VXHTTP_HEAD;
    }
}

// On success the socket is open, text_ holds the head and *length is the announced length or -1.
// On failure no connection is left open.
int32_t VXHttpDownloader::Begin(const VXChar* url, int32_t start, int32_t end, int64_t* length) {
    Url u;
    int32_t r = SplitUrl(url, &u);
    if (r != VXHTTP_OK)
        return r;
    // If the connection fails, the request stays in text_, and StatusLine then answers with an
    // empty string.
    text_ = BuildRequest(u.host, u.path, start, end);
    CloseSocket(); // a request never leaves an earlier connection open
    if (socket_.Connect(u.hostName, u.port, kConnectTimeoutMs) != platform::kSocketOk) {
        CloseSocket();
        return VXHTTP_CONNECT;
    }
    if (socket_.SendAll(text_.data(), text_.size(), kConnectTimeoutMs) != platform::kSocketOk ||
        ReadHead() != VXHTTP_OK) {
        CloseSocket();
        return VXHTTP_HEAD;
    }
    int status = StatusCode(text_);
    // The order matters: 416 gets its own result before the general status test, and the length is
    // looked at only once the status and the coding are acceptable.
    int32_t result = VXHTTP_OK;
    std::string coding;
    if (status < 0)
        result = VXHTTP_HEAD;
    else if (status == 416)
        result = VXHTTP_NOT_SATISFIABLE;
    else if (status < 200 || status > 299)
        result = VXHTTP_STATUS;
    else if (FindHeader(text_, "Transfer-Encoding", &coding) && !EqualsNoCase(coding, "identity"))
        result = VXHTTP_HEAD; // chunked framing would be taken for data
    else if ((*length = ContentLength(text_)) == -2)
        result = VXHTTP_HEAD;
    if (result != VXHTTP_OK)
        CloseSocket();
    return result;
}

void VXHttpDownloader::NoteLocalFailure(const VXChar* localPath) {
    localFailureError_ = errno; // before anything else can change it
    localFailurePath_ = localPath ? localPath : u"";
}

int32_t VXHttpDownloader::DownloadFile(const VXChar* url, const VXChar* localPath) {
    int64_t length = -1;
    int32_t r = Begin(url, -1, -1, &length);
    if (r != VXHTTP_OK)
        return r;
    if (onStart)
        onStart(ClampToInt32(length));
    VXFile file;
    // Opened after the server has accepted the request, so a refused or failed request does not
    // touch the local file.
    if (!file.Open(localPath, 0xB001)) {
        // Noted before the socket is closed, since closing could change errno.
        NoteLocalFailure(localPath);
        CloseSocket();
        return VXHTTP_LOCAL_FILE;
    }
    file.SeekToEnd();
    std::vector<uint8_t> block(65536);
    const uint32_t t0 = platform::TickCount();
    const uint64_t timeBase = timeCount_;
    int64_t received = 0;
    // Without a length the body runs until the server closes the connection.
    while (length < 0 || received < length) {
        size_t want = block.size();
        // Never asks for more than the body has left: 100000 bytes are fetched as at most 65536,
        // then the remainder.
        if (length >= 0)
            want = static_cast<size_t>(std::min<int64_t>(want, length - received));
        Wait why = Wait::kError;
        long n = Receive(block.data(), want, &why);
        if (n <= 0) {
            // With an announced length, an early close means that the body was cut short, and the
            // call fails. What was already written stays in the file.
            if (length < 0 && why == Wait::kClosed)
                break;
            CloseSocket();
            return VXHTTP_BODY;
        }
        if (file.Write(block.data(), static_cast<uint32_t>(n)) != static_cast<uint32_t>(n)) {
            NoteLocalFailure(localPath);
            CloseSocket();
            return VXHTTP_LOCAL_FILE;
        }
        received += n;
        // Recomputed from the start of the transfer on each pass, so passes shorter than a tick
        // still add up.
        timeCount_ = timeBase + ElapsedTicks(t0, platform::TickCount());
        if (onProgress)
            onProgress(ClampToInt32(received), ClampToInt32(length));
        if (isAborting && isAborting()) {
            CloseSocket();
            return VXHTTP_ABORTED;
        }
    }
    file.Flush();
    file.Close();
    CloseSocket();
    return VXHTTP_OK;
}

int32_t VXHttpDownloader::DownloadRange(const VXChar* url, uint8_t* buffer, uint32_t capacity, int32_t* received,
                                        int32_t start, int32_t packLength) {
    // The buffer must hold a full block even when the last piece of the file is shorter.
    if (!buffer || !received || start < 0 || capacity < kBlockSize)
        return VXHTTP_BAD_URL;
    *received = 0;
    int64_t length = -1;
    // Both ends of a range are inclusive, hence the -1. The sum is made in 64 bits and held at
    // INT32_MAX, as a start near that limit would overflow.
    int32_t r = Begin(url, start, static_cast<int32_t>(start + int64_t(kBlockSize) - 1 > INT32_MAX
                                                           ? INT32_MAX
                                                           : start + int64_t(kBlockSize) - 1),
                      &length);
    if (r != VXHTTP_OK)
        return r;
    // A whole file in reply to a range, or more than the block, is never taken as the block.
    if (StatusCode(text_) != 206 || length > int64_t(kBlockSize)) {
        CloseSocket();
        return VXHTTP_STATUS;
    }
    // Used for progress alone. A full block or an unknown length reports packLength as given; a
    // block that is 100 bytes short reports packLength - 100.
    int64_t total = length >= int64_t(kBlockSize) || length < 0
                        ? packLength
                        : length + int64_t(packLength) - int64_t(kBlockSize);
    // An announced length is at most kBlockSize here, and capacity is no smaller, so neither limit
    // lets the loop write past the buffer.
    const uint64_t limit = length >= 0 ? uint64_t(length) : capacity;
    const uint32_t t0 = platform::TickCount();
    const uint64_t timeBase = timeCount_;
    uint64_t got = 0;
    while (got < limit) {
        Wait why = Wait::kError;
        // Smaller pieces let progress and the abort query run within a block.
        size_t want = static_cast<size_t>(std::min<uint64_t>(limit - got, 262144));
        long n = Receive(buffer + got, want, &why);
        if (n <= 0) {
            if (length < 0 && why == Wait::kClosed)
                break;
            CloseSocket();
            return VXHTTP_BODY;
        }
        got += static_cast<uint64_t>(n);
        timeCount_ = timeBase + ElapsedTicks(t0, platform::TickCount());
        // Progress is the position in the whole file, so it includes the bytes before start.
        if (onProgress)
            onProgress(ClampToInt32(int64_t(start) + int64_t(got)), ClampToInt32(total));
        if (isAborting && isAborting()) {
            CloseSocket();
            return VXHTTP_ABORTED;
        }
    }
    *received = static_cast<int32_t>(got);
    CloseSocket();
    return VXHTTP_OK;
}

int32_t VXHttpDownloader::QueryRemoteSize(const VXChar* url, int32_t* length) {
    if (!length)
        return VXHTTP_BAD_URL;
    int64_t announced = -1;
    // An open range from 0 covers the whole resource, so the announced length is its size whether
    // the server answers 200 or 206. *length becomes -1 if none is announced and is left alone on
    // failure.
    int32_t r = Begin(url, 0, -1, &announced);
    if (r != VXHTTP_OK)
        return r;
    *length = static_cast<int32_t>(announced);
    // Closes with the body unread; just the head was wanted.
    CloseSocket();
    return VXHTTP_OK;
}
