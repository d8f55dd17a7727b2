/*
 * Cuts a multipart body into parts by jumping from each part's headers over Content-Length bytes,
 * so that a boundary inside those bytes does not start a new part.
 */
#include "multipart.h"

#include "servedViewer.h"

std::vector<Part> wholeParts(const std::string& body, const std::string& boundary) {
    std::vector<Part> parts;
    std::size_t at = 0;
    for (;;) {
        std::size_t start = body.find("--" + boundary + "\r\n", at);
        if (start == std::string::npos) break;
        std::size_t headersEnd = body.find("\r\n\r\n", start);
        if (headersEnd == std::string::npos) break;
        Part part;
        // The + 2 keeps the last header's own line end; the boundary line comes along at the
        // front.
        part.headers = body.substr(start, headersEnd + 2 - start);
        std::size_t length = std::stoul(headerValue(part.headers, "Content-Length"));
        std::size_t bytesStart = headersEnd + 4;
        if (bytesStart + length > body.size()) break;
        part.bytes.assign(body.begin() + static_cast<long>(bytesStart),
                          body.begin() + static_cast<long>(bytesStart + length));
        parts.push_back(std::move(part));
        at = bytesStart + length;
    }
    return parts;
}
