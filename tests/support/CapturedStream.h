#pragma once

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

// Captures what is written to a standard stream (std::cout, std::cerr) while it lives. Safe to
// read from one thread while the code under test writes from another.
class CapturedStream {
public:
    // With `passOn`, the text also goes on to the stream's own buffer, as before the capture.
    explicit CapturedStream(std::ostream& stream, bool passOn = false)
        : stream_(stream), saved_(stream.rdbuf(&buffer_)) {
        if (passOn) buffer_.passOnTo(saved_);
    }
    ~CapturedStream() { stream_.rdbuf(saved_); }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    std::string text() const { return buffer_.text(); }

private:
    // Has no put area of its own, so every character passes through the locked overrides.
    class LockedBuffer : public std::streambuf {
    public:
        std::string text() const {
            std::lock_guard<std::mutex> lock(mutex_);
            return text_;
        }

    protected:
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            std::lock_guard<std::mutex> lock(mutex_);
            text_.append(s, static_cast<std::size_t>(n));
            if (next_ != nullptr) next_->sputn(s, n);
            return n;
        }
        int_type overflow(int_type c) override {
            if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
            std::lock_guard<std::mutex> lock(mutex_);
            text_.push_back(traits_type::to_char_type(c));
            if (next_ != nullptr) next_->sputc(traits_type::to_char_type(c));
            return c;
        }
        int sync() override {
            std::lock_guard<std::mutex> lock(mutex_);
            return next_ != nullptr ? next_->pubsync() : 0;
        }

    public:
        // Set before any text is written, never changed after.
        void passOnTo(std::streambuf* next) { next_ = next; }

    private:
        mutable std::mutex mutex_;
        std::string text_;
        std::streambuf* next_ = nullptr;
    };

    std::ostream& stream_;
    LockedBuffer buffer_;
    std::streambuf* saved_;
};
