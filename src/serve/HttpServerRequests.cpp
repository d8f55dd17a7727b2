#include <event2/buffer.h>
#include <event2/http.h>
#include <event2/keyvalq_struct.h>

#include <cstring>

#include "serve/HttpServer.h"
#include "serve/accessToken.h"
#include "serve/frameBuffer.h"
#include "serve/hostCheck.h"
#include "serve/viewerPage.h"
#include "version.h"

void HttpServer::onRequest(evhttp_request* request, void* self) {
    auto* server = static_cast<HttpServer*>(self);
    // Counted until its close; a stream's own close callback takes this one's place.
    if (server->requestCame(request)) {
        evhttp_connection_set_closecb(evhttp_request_get_connection(request), &HttpServer::onAnsweredClosed,
                                      server);
    }
    ++server->counts_.clientsServed;
    server->route(request);
}

void HttpServer::onAnsweredClosed(evhttp_connection*, void* self) {
    static_cast<HttpServer*>(self)->connectionEnded();
}

// On loopback no token is asked for, so a page of any site open in the user's browser could
// read the frames by pointing its own name at 127.0.0.1 (DNS rebinding): the browser would
// send that name as the Host. Only requests named for loopback are answered there.
bool HttpServer::hostAllowed(evhttp_request* request) const {
    if (!loopback_) return true;
    const char* host = evhttp_find_header(evhttp_request_get_input_headers(request), "Host");
    return host != nullptr && hostNamesLoopback(host);
}

bool HttpServer::authorised(evhttp_request* request) const {
    if (token_.empty()) return true;
    const char* authorization =
        evhttp_find_header(evhttp_request_get_input_headers(request), "Authorization");
    const char* query = evhttp_uri_get_query(evhttp_request_get_evhttp_uri(request));
    // Either pointer may be null, when the request has no such header or no query.
    return tokenAccepted(token_, authorization, query);
}

// Every answer closes its connection: one request per connection, so that the deadline on
// a request's arrival covers every request.
void HttpServer::route(evhttp_request* request) {
    evkeyvalq* headers = evhttp_request_get_output_headers(request);
    evhttp_add_header(headers, "Connection", "close");
    evhttp_add_header(headers, "Cache-Control", "no-store");
    evhttp_cmd_type method = evhttp_request_get_command(request);
    if (method != EVHTTP_REQ_GET && method != EVHTTP_REQ_HEAD) {
        evhttp_add_header(headers, "Allow", "GET, HEAD");
        reply(request, 405, "Method Not Allowed", "Only GET and HEAD are served.\n");
        return;
    }
    if (!hostAllowed(request)) {
        reply(request, 421, "Misdirected Request",
              "This viewer answers on loopback only to localhost, 127.0.0.1 or [::1].\n");
        return;
    }
    if (!authorised(request)) {
        evhttp_add_header(headers, "WWW-Authenticate", "Bearer");
        reply(request, 401, "Unauthorized",
              "A token is needed: Authorization: Bearer TOKEN, or ?token=TOKEN.\n");
        return;
    }
    // The path as sent, undecoded: only these exact names are served, and nothing comes from
    // the disk but the run's own CSV, opened at start, so no spelling of a path can reach a file.
    const char* path = evhttp_uri_get_path(evhttp_request_get_evhttp_uri(request));
    std::string name = path != nullptr ? path : "";
    if (name == "/") {
        reply(request, 200, "OK",
              viewerPage(recent_ != nullptr ? recent_->json() : "[]", static_cast<bool>(csvFile_)),
              "text/html; charset=utf-8");
    } else if (name == "/stream.mjpg") {
        startStream(request, false);
    } else if (name == "/events") {
        startStream(request, true);
    } else if (name == "/frame.jpg") {
        replyFrame(request);
    } else if (name == "/metrics") {
        replyMetrics(request);
    } else if (name == "/run.csv" && static_cast<bool>(csvFile_)) {
        replyCsv(request);
    } else if (name == "/status") {
        counts_.clients = static_cast<int>(streams_.size());
        reply(request, 200, "OK", statusJson(projectVersion, link_->load(), feed_.newest(), counts_) + "\n",
              "application/json");
    } else {
        reply(request, 404, "Not Found", "Not found.\n");
    }
}

void HttpServer::reply(evhttp_request* request, int code, const char* reason, const std::string& body,
                       const char* type) {
    evhttp_add_header(evhttp_request_get_output_headers(request), "Content-Type", type);
    evbuffer* buffer = evbuffer_new();
    evbuffer_add(buffer, body.data(), body.size());
    sendReply(request, code, reason, buffer);
    evbuffer_free(buffer);
}

// libevent sends a body given to a HEAD request as it would to a GET: the body's length goes
// in the headers, and the body stays here.
void HttpServer::sendReply(evhttp_request* request, int code, const char* reason, evbuffer* body) {
    if (evhttp_request_get_command(request) != EVHTTP_REQ_HEAD) {
        evhttp_send_reply(request, code, reason, body);
        return;
    }
    evhttp_add_header(evhttp_request_get_output_headers(request), "Content-Length",
                      std::to_string(evbuffer_get_length(body)).c_str());
    evhttp_send_reply(request, code, reason, nullptr);
}

void HttpServer::replyFrame(evhttp_request* request) {
    FedFrame newest = feed_.newest();
    if (newest.sequence == 0) {
        reply(request, 503, "Service Unavailable", "No frame received yet.\n");
        return;
    }
    evkeyvalq* headers = evhttp_request_get_output_headers(request);
    evhttp_add_header(headers, "Content-Type", "image/jpeg");
    evhttp_add_header(headers, frameNumberHeader, std::to_string(newest.record.frame).c_str());
    evhttp_add_header(headers, distanceHeader, std::to_string(newest.record.distance).c_str());
    evhttp_add_header(headers, distanceFreshHeader, newest.record.distanceFresh ? "1" : "0");
    evbuffer* buffer = evbuffer_new();
    addFrameBytes(buffer, newest);
    sendReply(request, 200, "OK", buffer);
    evbuffer_free(buffer);
}
