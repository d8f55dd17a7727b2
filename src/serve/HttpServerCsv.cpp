#include <event2/buffer.h>
#include <event2/http.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "serve/HttpServer.h"
#include "serve/csvDownload.h"

// The file is opened once, here, and every download is sent from that one descriptor by
// offset: no number of clients costs another descriptor, and a file put under the same name
// later is not what gets sent.
std::string HttpServer::offerCsv(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        std::string reason = fd < 0 ? std::strerror(errno) : "not a regular file";
        if (fd >= 0) ::close(fd);
        return "Failed to offer the CSV file " + path + " for download: " + reason;
    }
    csvFd_ = fd;
    csvName_ = attachmentName(path);
    return "";
}

void HttpServer::replyCsv(evhttp_request* request) {
    struct stat status {};
    off_t length = ::fstat(csvFd_, &status) == 0 ? wholeRowsLength(csvFd_, status.st_size) : -1;
    if (length < 0) {
        reply(request, 500, "Internal Server Error", "The CSV file cannot be read.\n");
        return;
    }
    evbuffer* buffer = evbuffer_new();
    // The segment leaves the descriptor open (no EVBUF_FS_CLOSE_ON_FREE): it is the server's.
    evbuffer_file_segment* segment = length > 0 ? evbuffer_file_segment_new(csvFd_, 0, length, 0) : nullptr;
    if (length > 0 && (segment == nullptr || evbuffer_add_file_segment(buffer, segment, 0, length) != 0)) {
        if (segment != nullptr) evbuffer_file_segment_free(segment);
        evbuffer_free(buffer);
        reply(request, 500, "Internal Server Error", "The CSV file cannot be sent.\n");
        return;
    }
    if (segment != nullptr) evbuffer_file_segment_free(segment);  // the buffer keeps its own hold
    evkeyvalq* headers = evhttp_request_get_output_headers(request);
    evhttp_add_header(headers, "Content-Type", "text/csv; charset=utf-8");
    evhttp_add_header(headers, "Content-Disposition", ("attachment; filename=\"" + csvName_ + "\"").c_str());
    sendReply(request, 200, "OK", buffer);
    evbuffer_free(buffer);
}

void HttpServer::closeCsv() {
    if (csvFd_ >= 0) ::close(csvFd_);
    csvFd_ = -1;
}
