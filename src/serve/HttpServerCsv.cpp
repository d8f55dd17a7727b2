#include <event2/buffer.h>
#include <event2/http.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "os/UniqueFd.h"
#include "os/regularFile.h"
#include "serve/HttpServer.h"
#include "serve/csvDownload.h"

namespace {
// Adds the file's first `length` bytes to `buffer`, to be sent from the descriptor by offset
// (sendfile): nothing is copied, and the descriptor stays open (no EVBUF_FS_CLOSE_ON_FREE).
bool addFileStart(evbuffer* buffer, int fd, off_t length) {
    evbuffer_file_segment* segment = evbuffer_file_segment_new(fd, 0, length, 0);
    if (segment == nullptr) return false;
    bool added = evbuffer_add_file_segment(buffer, segment, 0, length) == 0;
    evbuffer_file_segment_free(segment);  // the buffer keeps its own hold
    return added;
}
}  // namespace

// The file is opened once, here, and every download is sent from that one descriptor by
// offset: no number of clients costs another descriptor, and a file put under the same name
// later is not what gets sent.
std::string HttpServer::offerCsv(const std::string& path) {
    auto refused = [&](const std::string& reason) {
        return "Failed to offer the CSV file " + path + " for download: " + reason;
    };
    std::string kind;
    UniqueFd fd = openRegularFile(path, kind);
    if (!fd) return refused(kind);
    csvFile_ = std::move(fd);
    csvName_ = attachmentName(path);
    return "";
}

void HttpServer::replyCsv(evhttp_request* request) {
    struct stat status {};
    off_t length =
        ::fstat(csvFile_.get(), &status) == 0 ? wholeRowsLength(csvFile_.get(), status.st_size) : -1;
    if (length < 0) {
        reply(request, 500, "Internal Server Error", "The CSV file cannot be read.\n");
        return;
    }
    evbuffer* buffer = evbuffer_new();
    if (length > 0 && !addFileStart(buffer, csvFile_.get(), length)) {
        evbuffer_free(buffer);
        reply(request, 500, "Internal Server Error", "The CSV file cannot be sent.\n");
        return;
    }
    evkeyvalq* headers = evhttp_request_get_output_headers(request);
    evhttp_add_header(headers, "Content-Type", "text/csv; charset=utf-8");
    evhttp_add_header(headers, "Content-Disposition", ("attachment; filename=\"" + csvName_ + "\"").c_str());
    sendReply(request, 200, "OK", buffer);
    evbuffer_free(buffer);
}
