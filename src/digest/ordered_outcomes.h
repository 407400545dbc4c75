// SPDX-License-Identifier: MIT
// Outcomes that end in any order, handed on in the order of their places: each place (numbered
// from 0, each given once) waits until every place before it has been handed on. What it holds
// is what waits behind an unfinished earlier place; its owner bounds that.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

template <class Outcome>
class OrderedOutcomes {
public:
    // The outcome of `place`, which is not handed on yet.
    void Put(std::size_t place, Outcome outcome) {
        const std::size_t slot = place - next_;
        if (slot >= slots_.size()) slots_.resize(slot + 1);
        slots_[slot] = std::move(outcome);
    }

    // Hands `take` each outcome that is next in order, until a place without one.
    template <class Take>
    void Release(Take&& take) {
        while (!slots_.empty() && slots_.front().has_value()) {
            take(std::move(*slots_.front()));
            slots_.pop_front();
            ++next_;
        }
    }

    // The first place not handed on.
    std::size_t Next() const { return next_; }

private:
    std::deque<std::optional<Outcome>> slots_;  // from place `next_` on
    std::size_t next_ = 0;
};
