#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/http.h>

#include "serve/HttpServer.h"
#include "serve/frameBuffer.h"

void HttpServer::startStream(evhttp_request* request, bool events) {
    // The status, the page and the frame stay open to all: they are answered at once.
    if (static_cast<int>(streams_.size()) >= limits_.clients) {
        reply(request, 503, "Service Unavailable", "Too many clients; try again later.\n");
        return;
    }
    evkeyvalq* headers = evhttp_request_get_output_headers(request);
    evhttp_add_header(headers, "Content-Type",
                      events ? "text/event-stream"
                             : (std::string("multipart/x-mixed-replace; boundary=") + mjpegBoundary).c_str());
    if (evhttp_request_get_command(request) == EVHTTP_REQ_HEAD) {
        evhttp_send_reply(request, 200, "OK", nullptr);
        return;
    }
    evhttp_send_reply_start(request, 200, "OK");
    evhttp_connection* connection = evhttp_request_get_connection(request);
    // libevent listens for the client's close while it writes, with the read timeout still
    // set: a client that sends nothing more after its request is no idle one. Only a part that
    // is not taken in time counts.
    timeval idle{static_cast<time_t>(limits_.idle.count()), 0};
    bufferevent_set_timeouts(evhttp_connection_get_bufferevent(connection), nullptr, &idle);
    streams_.push_back(Stream{this, request, connection, events});
    Stream& stream = streams_.back();
    evhttp_connection_set_closecb(connection, &HttpServer::onClosed, &stream);
    if (streams_.size() == 1) setWatching(true);
    // The boundary that opens the stream, or a comment, so that a browser's EventSource opens
    // before the first frame.
    std::string opening = events ? ": waiting for the next frame\n\n" : mjpegBoundaryLine();
    evbuffer* buffer = evbuffer_new();
    evbuffer_add(buffer, opening.data(), opening.size());
    evhttp_send_reply_chunk(request, buffer);
    evbuffer_free(buffer);
    FedFrame newest = feed_.newest();
    if (newest.sequence > 0) sendNewest(stream, newest);
}

void HttpServer::onFrame(int, short, void* self) {
    auto* server = static_cast<HttpServer*>(self);
    FedFrame newest = server->feed_.newest();
    for (Stream& stream : server->streams_) {
        if (!stream.sending) server->sendNewest(stream, newest);
    }
}

// A stream's client is ready: it gets the newest frame, and those it was not ready for are
// counted as skipped.
void HttpServer::sendNewest(Stream& stream, const FedFrame& newest) {
    if (newest.sequence <= stream.lastSent) return;
    if (stream.lastSent > 0) counts_.framesSkipped += newest.sequence - stream.lastSent - 1;
    stream.lastSent = newest.sequence;
    evbuffer* buffer = evbuffer_new();
    if (stream.events) {
        std::string text = frameEvent(newest);
        evbuffer_add(buffer, text.data(), text.size());
    } else {
        std::string head = mjpegPartHead(newest);
        evbuffer_add(buffer, head.data(), head.size());
        addFrameBytes(buffer, newest);
        std::string end = "\r\n" + mjpegBoundaryLine();
        evbuffer_add(buffer, end.data(), end.size());
    }
    stream.sending = true;
    stream.sentAt = std::chrono::steady_clock::now();
    evhttp_send_reply_chunk_with_cb(stream.request, buffer, &HttpServer::onPartTaken, &stream);
    evbuffer_free(buffer);
}

// The part has left for the socket: the client is ready for the next frame, which may be
// there already.
void HttpServer::onPartTaken(evhttp_connection*, void* streamPointer) {
    auto* stream = static_cast<Stream*>(streamPointer);
    stream->sending = false;
    stream->server->sendNewest(*stream, stream->server->feed_.newest());
}

// The connection is going: the client went away, took nothing for too long, or the server
// stops. When libevent has let go of the request first (the client went away), it is ours to
// free.
void HttpServer::onClosed(evhttp_connection*, void* streamPointer) {
    auto* stream = static_cast<Stream*>(streamPointer);
    HttpServer* server = stream->server;
    // libevent does not say why it closes. A part still not taken after about the idle time
    // means its timeout ended the stream: the client was dropped, it did not leave. (libevent
    // times from the loop's cached clock, a little before sentAt: hence the half second.)
    auto waited = std::chrono::steady_clock::now() - stream->sentAt;
    if (stream->sending && waited >= server->limits_.idle - std::chrono::milliseconds(500)) {
        ++server->counts_.clientsDropped;
    }
    if (evhttp_request_get_connection(stream->request) == nullptr) {
        evhttp_request_free(stream->request);
    }
    server->streams_.remove_if([&](const Stream& s) { return &s == stream; });
    if (server->streams_.empty()) server->setWatching(false);
    server->connectionEnded();
}
