// SPDX-License-Identifier: MIT
// The jobs' reorder buffer: outcomes taken in their items' order whatever order they finish in,
// and the end of the stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/reorder_buffer.h"

namespace {

std::size_t CostOf(const std::string& outcome) { return sizeof outcome + outcome.size(); }

// What is ready now, without waiting.
std::vector<std::string> TakeReady(ReorderBuffer<std::string>& buffer) {
    std::vector<std::string> taken;
    buffer.Take(taken, std::chrono::milliseconds(0));
    return taken;
}

std::size_t PlaceUnfinished(ReorderBuffer<std::string>& buffer, std::vector<std::string> names) {
    return buffer.Place(names, std::vector<bool>(names.size(), false));
}

}  // namespace

TEST(ReorderBuffer, TakenInOrderAsTheFrontFinishes) {
    ReorderBuffer<std::string> buffer(1 << 20, CostOf);
    const std::size_t first = PlaceUnfinished(buffer, {"a", "b", "c"});
    buffer.Finish(first + 2, [](std::string& outcome) { outcome += " done"; });
    EXPECT_TRUE(TakeReady(buffer).empty());  // held behind "a"
    buffer.Finish(first, [](std::string& outcome) { outcome += " done"; });
    EXPECT_EQ(TakeReady(buffer), (std::vector<std::string>{"a done"}));
    buffer.Finish(first + 1, [](std::string& outcome) { outcome += " done"; });
    EXPECT_EQ(TakeReady(buffer), (std::vector<std::string>{"b done", "c done"}));
}

// After a stop the stream ends after its finished front and a last word; an item that finishes
// afterwards (a worker that was still at it) changes nothing.
TEST(ReorderBuffer, EndDropsWhatIsUnfinishedAndLateFinishesChangeNothing) {
    ReorderBuffer<std::string> buffer(1 << 20, CostOf);
    const std::size_t first = PlaceUnfinished(buffer, {"a", "b", "c"});
    buffer.Finish(first, [](std::string& outcome) { outcome += " done"; });
    buffer.End(std::string("stopped"));
    buffer.Finish(first + 2, [](std::string& outcome) { outcome += " late"; });
    const std::size_t places[] = {first + 1, first + 2};
    buffer.Finish(places, [](std::size_t, std::string& outcome) { outcome += " late"; });
    std::vector<std::string> taken;
    EXPECT_TRUE(buffer.Take(taken, std::chrono::milliseconds(0)));
    EXPECT_EQ(taken, (std::vector<std::string>{"a done", "stopped"}));
    EXPECT_FALSE(buffer.Take(taken, std::chrono::milliseconds(0)));
}
