// SPDX-License-Identifier: MIT
#include "jobs/list_text.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/os/text_encoding.h"

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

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

    // Whole code units of raw_ into out_; an odd byte, or a first half of a pair that may yet be
    // followed by its second, waits for the next read.
    void Decode() {
        std::u16string units;
        for (std::size_t at = 0; at + 1 < raw_.size(); at += 2) {
            units += static_cast<char16_t>(static_cast<unsigned char>(raw_[at]) | static_cast<unsigned char>(raw_[at + 1]) << 8);
        }
        std::size_t used = units.size() * 2;
        if (!units.empty() && units.back() >= 0xD800 && units.back() < 0xDC00) {
            units.pop_back();
            used -= 2;
        }
        out_ += platform::ToUtf8(units);  // a half without its other as U+FFFD
        raw_.erase(0, used);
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
