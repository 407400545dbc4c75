// SPDX-License-Identifier: MIT
#include "jobs/list_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

void AppendUtf8(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

class WindowsListText {
public:
    explicit WindowsListText(LineSource::Reader reader) : reader_(std::move(reader)) {}

    std::size_t Read(char* buffer, std::size_t size) {
        if (form_ == Form::Unknown) Recognise();
        while (given_ == out_.size()) {
            out_.clear();
            given_ = 0;
            if (form_ == Form::Bytes) return ended_ ? 0 : reader_(buffer, size);
            if (ended_) return 0;
            const std::size_t count = reader_(piece_, sizeof piece_);
            if (count == 0) {
                ended_ = true;
                if (!raw_.empty()) out_ += kReplacement;  // an odd last byte, or a half of a pair
                raw_.clear();
            } else {
                raw_.append(piece_, count);
                Decode();
            }
        }
        const std::size_t count = std::min(size, out_.size() - given_);
        std::memcpy(buffer, out_.data() + given_, count);
        given_ += count;
        return count;
    }

private:
    enum class Form { Unknown, Bytes, Utf16 };

    // The first bytes tell the form; those that are not a mark are given first.
    void Recognise() {
        constexpr std::string_view kUtf16Mark = "\xFF\xFE", kUtf8Mark = "\xEF\xBB\xBF";
        std::string first;
        const auto mayBegin = [&first](std::string_view mark) {
            return first.size() < mark.size() && mark.substr(0, first.size()) == first;
        };
        while (mayBegin(kUtf16Mark) || mayBegin(kUtf8Mark)) {
            const std::size_t count = reader_(piece_, 1);
            if (count == 0) {
                ended_ = true;
                break;
            }
            first.append(piece_, count);
        }
        if (first.starts_with(kUtf16Mark)) {
            form_ = Form::Utf16;
            raw_ = first.substr(kUtf16Mark.size());
            Decode();
        } else {
            form_ = Form::Bytes;
            out_ = first.starts_with(kUtf8Mark) ? first.substr(kUtf8Mark.size()) : first;
        }
    }

    // Whole code units of raw_ into out_; a unit or the first half of a pair waits for the rest.
    void Decode() {
        std::size_t at = 0;
        const auto unit = [this](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(raw_[i])) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(raw_[i + 1])) << 8;
        };
        while (raw_.size() - at >= 2) {
            const std::uint32_t code = unit(at);
            if (code >= 0xD800 && code < 0xDC00) {
                if (raw_.size() - at < 4) break;
                const std::uint32_t low = unit(at + 2);
                if (low >= 0xDC00 && low < 0xE000) {
                    AppendUtf8(out_, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                    at += 4;
                    continue;
                }
                out_ += kReplacement;
            } else if (code >= 0xDC00 && code < 0xE000) {
                out_ += kReplacement;
            } else {
                AppendUtf8(out_, code);
            }
            at += 2;
        }
        raw_.erase(0, at);
    }

    LineSource::Reader reader_;
    Form form_ = Form::Unknown;
    bool ended_ = false;
    std::string raw_;  // UTF-16 bytes not yet decoded
    std::string out_;  // text to give, from given_ on
    std::size_t given_ = 0;
    char piece_[64 * 1024];
};

}  // namespace

LineSource::Reader TextOfWindowsList(LineSource::Reader reader) {
    auto text = std::make_shared<WindowsListText>(std::move(reader));
    return [text](char* buffer, std::size_t size) { return text->Read(buffer, size); };
}

LineSource::Reader TextOfList(LineSource::Reader reader) {
#if defined(_WIN32)
    return TextOfWindowsList(std::move(reader));
#else
    return reader;
#endif
}
