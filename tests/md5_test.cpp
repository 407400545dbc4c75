// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstring>
#include <span>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/md5.h"
#include "engine/md5_constants.h"
#include "engine/md5_kernels.h"

namespace md5 {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to be in the namespace of
// Kernel. With it, failures show the kernel's name instead of a raw value.
void PrintTo(Kernel kernel, std::ostream* out) { *out << KernelName(kernel); }
}  // namespace md5

namespace {

// High half of each byte first, in upper case, so 0x9A becomes "9A". The expected digests in the
// tables are compared as strings and must be in upper case too.
std::string Hex(const MD5Digest& digest) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (auto byte : digest.Bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// Goes through the 32-bit length, so it serves only inputs below 2 GiB; longer ones are tested
// through the span overload in LargeSpanTest.
std::string OneShot(const void* bytes, std::size_t length) {
    MD5Context context;
    MD5Init(context);
    MD5Update(context, bytes, static_cast<std::int32_t>(length));
    MD5Digest digest;
    MD5Final(context, digest);
    return Hex(digest);
}

std::string OneShot(const std::string& text) { return OneShot(text.data(), text.size()); }

// Bytes 3, 10, 17 and so on, modulo 256. As 7 is odd the sequence repeats only after 256 bytes, so
// four neighbouring 64-byte blocks all differ, and a block skipped, repeated or swapped among them
// changes the digest.
std::vector<unsigned char> Pattern(std::size_t length) {
    std::vector<unsigned char> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}

// Every test runs once per kernel; the one the processor lacks is skipped, saying so.
class KernelTest : public ::testing::TestWithParam<md5::Kernel> {
protected:
    // SelectKernel changes the kernel for the whole process and returns false where the processor
    // cannot run it. A skip here keeps the test body from running.
    void SetUp() override {
        if (!md5::SelectKernel(GetParam())) GTEST_SKIP() << "this processor has no AVX-512VL";
    }
    // Runs after a skipped test as well, so the tests that follow start from the scalar kernel
    // whatever ran before.
    void TearDown() override { md5::SelectKernel(md5::Kernel::Scalar); }
};

// name becomes part of the GoogleTest test name, so it must be unique within its table and use
// only letters, digits and underscores.
struct KnownAnswer {
    const char* name;
    std::string input;
    const char* digest;
};

const KnownAnswer kRfc1321Suite[] = {
    {"Empty", "", "D41D8CD98F00B204E9800998ECF8427E"},
    {"A", "a", "0CC175B9C0F1B6A831C399E269772661"},
    {"Abc", "abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"MessageDigest", "message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"Alphabet", "abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"AlphaNumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"Digits80",
     "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

// MD5 padding adds one byte and an 8-byte length. So 55 bytes fill exactly one block (55 + 1 + 8 =
// 64) while 56 need a second, and likewise 119 fill two blocks and 120 need a third.
std::string PatternText(std::size_t length) {
    const auto bytes = Pattern(length);
    return std::string(bytes.begin(), bytes.end());
}

// Lengths around the padding boundaries; digests from an independent implementation.
const KnownAnswer kPaddingBoundaries[] = {
    {"Length55OnePadByte", PatternText(55), "52C0E574E1198DE5FE3F8F11440DCB1B"},
    {"Length56TwoFinalBlocks", PatternText(56), "46C9907FC908EE68B1E7B8E71286A518"},
    {"Length63", PatternText(63), "A62F6D59E837867693F042F5B8F5A236"},
    {"Length64FirstBlockInTheUpdate", PatternText(64), "7160B8FB5E9E4023D549C3971FBAEEAD"},
    {"Length65", PatternText(65), "70BD662E7AEFBDA85A0F7244167B7897"},
    {"Length119", PatternText(119), "E84905D4214F4D1CA56C2CDCC152B143"},
    {"Length120", PatternText(120), "E3EB5A6C8669EA01A8C185B8ABC8A5DC"},
};

// Prints the row's name alone, which keeps the input and the digest out of the test listing.
void PrintTo(const KnownAnswer& answer, std::ostream* out) { *out << answer.name; }

// One known answer with one kernel, each its own named row.
class KnownAnswerTest : public ::testing::TestWithParam<std::tuple<md5::Kernel, KnownAnswer>> {
protected:
    // The kernel is the first element of the tuple, in the order of the arguments to Combine
    // below.
    void SetUp() override {
        if (!md5::SelectKernel(std::get<0>(GetParam()))) GTEST_SKIP() << "this processor has no AVX-512VL";
    }
    void TearDown() override { md5::SelectKernel(md5::Kernel::Scalar); }
};

// This is where the digests are checked against outside values; the tests of split input further
// down compare the engine with itself.
TEST_P(KnownAnswerTest, DigestIsTheKnownOne) {
    const KnownAnswer& answer = std::get<1>(GetParam());
    EXPECT_EQ(OneShot(answer.input), answer.digest);
}

// Joins the kernel's name and the row's name with an underscore, so a failure shows both without
// looking up an index.
std::string KnownAnswerName(const ::testing::TestParamInfo<KnownAnswerTest::ParamType>& info) {
    return std::string(md5::KernelName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

// Two kernels times seven rows make 14 tests. The table has to be defined above this line, because
// it is read during static initialisation, which follows the order of the file.
INSTANTIATE_TEST_SUITE_P(Rfc1321Suite, KnownAnswerTest,
                         ::testing::Combine(::testing::Values(md5::Kernel::Scalar, md5::Kernel::Avx512),
                                            ::testing::ValuesIn(kRfc1321Suite)),
                         KnownAnswerName);
INSTANTIATE_TEST_SUITE_P(PaddingBoundaries, KnownAnswerTest,
                         ::testing::Combine(::testing::Values(md5::Kernel::Scalar, md5::Kernel::Avx512),
                                            ::testing::ValuesIn(kPaddingBoundaries)),
                         KnownAnswerName);

// The two ways into the engine: a 32-bit length, and a span of any size.
struct UpdatePath {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing; it lets the
    // same test loop drive both overloads.
    void (*update)(MD5Context& context, const unsigned char* bytes, std::size_t length);
};

const UpdatePath kUpdatePaths[] = {
    {"Int32Length",
     [](MD5Context& context, const unsigned char* bytes, std::size_t length) {
         MD5Update(context, bytes, static_cast<std::int32_t>(length));
     }},
    {"Span",
     [](MD5Context& context, const unsigned char* bytes, std::size_t length) {
         MD5Update(context, std::as_bytes(std::span(bytes, length)));
     }},
};

// 209 bytes cut at every i <= j, empty pieces included: 210 * 211 / 2 = 22155 splits for each
// path. With cuts at 10 and 100, the second piece of 90 bytes completes the first block with 54
// and leaves 36 in the buffer.
TEST_P(KernelTest, EverySplitIntoThreePiecesGivesTheSameDigest) {
    const auto bytes = Pattern(3 * 64 + 17);
    const std::string expected = OneShot(bytes.data(), bytes.size());
    const std::size_t size = bytes.size();
    for (const UpdatePath& path : kUpdatePaths) {
        for (std::size_t i = 0; i <= size; ++i) {
            for (std::size_t j = i; j <= size; ++j) {
                MD5Context context;
                MD5Init(context);
                path.update(context, bytes.data(), i);
                path.update(context, bytes.data() + i, j - i);
                path.update(context, bytes.data() + j, size - j);
                MD5Digest digest;
                MD5Final(context, digest);
                // ASSERT and not EXPECT: one fault would otherwise print thousands of failures.
                ASSERT_EQ(Hex(digest), expected) << path.name << ", split at " << i << " and " << j;
            }
        }
    }
}

// 13288 bytes. Single bytes go through the buffer alone; pieces of 64 make 207 whole blocks and a
// rest of 40; pieces of 4096 hand over many blocks at a time and leave 1000.
TEST_P(KernelTest, ByteByByteAndLargePiecesAgree) {
    const auto bytes = Pattern(3 * 4096 + 1000);
    const std::string expected = OneShot(bytes.data(), bytes.size());
    for (const UpdatePath& path : kUpdatePaths) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{64}, std::size_t{4096}}) {
            MD5Context context;
            MD5Init(context);
            for (std::size_t offset = 0; offset < bytes.size(); offset += piece) {
                // The last piece is shorter, and the minimum keeps it from reading past the end.
                path.update(context, bytes.data() + offset, std::min(piece, bytes.size() - offset));
            }
            MD5Digest digest;
            MD5Final(context, digest);
            EXPECT_EQ(Hex(digest), expected) << path.name << ", pieces of " << piece;
        }
    }
}

// A context resumed from the state after k whole blocks, fed the rest, gives the one-shot digest.
TEST_P(KernelTest, ResumedAfterEveryWholeBlockGivesTheSameDigest) {
    // 337 bytes hold five whole blocks and 17 bytes more, so the loop resumes after 0 to 5 blocks
    // and a partial block is left to feed each time.
    const auto bytes = Pattern(5 * 64 + 17);
    const std::string expected = OneShot(bytes.data(), bytes.size());
    for (std::size_t blocks = 0; blocks <= bytes.size() / 64; ++blocks) {
        std::uint32_t state[4];
        // CompressBlocks updates the state in place, so each round starts from a fresh copy of the
        // initial one.
        std::copy(std::begin(md5::kInitialState), std::end(md5::kInitialState), state);
        md5::CompressBlocks(state, bytes.data(), blocks);
        MD5Context context;
        // The block count has to be passed along with the state, because the padding ends with the
        // length of the whole message, including the blocks this context never saw.
        MD5Resume(context, state, blocks);
        MD5Update(context, std::as_bytes(std::span(bytes).subspan(blocks * 64)));
        MD5Digest digest;
        MD5Final(context, digest);
        EXPECT_EQ(Hex(digest), expected) << "resumed after " << blocks << " blocks";
    }
}

// A length of zero must leave the context as it was, and a null pointer is accepted with it.
TEST_P(KernelTest, ZeroLengthUpdatesChangeNothing) {
    MD5Context context;
    MD5Init(context);
    const MD5Context before = context;
    MD5Update(context, "x", 0);
    MD5Update(context, nullptr, 0);
    // Compares the context byte for byte, so a change to the count, the state or the buffer shows.
    EXPECT_EQ(std::memcmp(&before, &context, sizeof context), 0);
    MD5Digest digest;
    MD5Final(context, digest);
    EXPECT_EQ(Hex(digest), "D41D8CD98F00B204E9800998ECF8427E");
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelTest, ::testing::Values(md5::Kernel::Scalar, md5::Kernel::Avx512),
                         [](const auto& info) { return std::string(md5::KernelName(info.param)); });

struct KernelChoice {
    const char* name;
    // Vendor string, family, then the AVX-512F and AVX-512VL flags. In the table the vector kernel
    // is expected only for GenuineIntel of family 6 with both flags; the rest get the scalar one,
    // even where the vector kernel could run.
    md5::ProcessorInfo processor;
    md5::Kernel expected;
};

// Intel cores run the vector kernel faster than the scalar one; AMD Zen 4 and 5 run it at half speed.
const KernelChoice kKernelChoices[] = {
    {"IntelWithAvx512VL", {"GenuineIntel", 6, true, true}, md5::Kernel::Avx512},
    {"IntelWithoutAvx512", {"GenuineIntel", 6, false, false}, md5::Kernel::Scalar},
    {"IntelAvx512FWithoutVL", {"GenuineIntel", 6, true, false}, md5::Kernel::Scalar},
    {"IntelUnknownFamily", {"GenuineIntel", 19, true, true}, md5::Kernel::Scalar},
    {"AmdZen4And5", {"AuthenticAMD", 25, true, true}, md5::Kernel::Scalar},
    {"AmdZen5", {"AuthenticAMD", 26, true, true}, md5::Kernel::Scalar},
    {"AmdWithoutAvx512", {"AuthenticAMD", 23, false, false}, md5::Kernel::Scalar},
    {"Hygon", {"HygonGenuine", 24, false, false}, md5::Kernel::Scalar},
    {"UnknownProcessor", {"", 0, true, true}, md5::Kernel::Scalar},
};

class AutomaticKernelTest : public ::testing::TestWithParam<KernelChoice> {};

// The processor is passed in as data, so all rows can be tested on one machine.
TEST_P(AutomaticKernelTest, PicksTheKernelKnownToWin) {
    EXPECT_EQ(md5::AutomaticKernel(GetParam().processor), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Processors, AutomaticKernelTest, ::testing::ValuesIn(kKernelChoices),
                         [](const auto& info) { return std::string(info.param.name); });

struct ForcedKernel {
    const char* name;
    const char* variable;  // ZORV_MD5_KERNEL, null when unset
    md5::ProcessorInfo processor;
    md5::Kernel expected;
    const char* complaint;  // a part of the message, or "" for none
};

// A kernel named by the variable wins over the automatic choice when the processor can run it, as
// for avx512 on AMD. An impossible or unknown name falls back to the automatic choice and gives a
// complaint; an empty value counts as unset.
const ForcedKernel kForcedKernels[] = {
    {"UnsetIsAutomatic", nullptr, {"GenuineIntel", 6, true, true}, md5::Kernel::Avx512, ""},
    {"EmptyIsAutomatic", "", {"AuthenticAMD", 25, true, true}, md5::Kernel::Scalar, ""},
    {"ScalarOnIntel", "scalar", {"GenuineIntel", 6, true, true}, md5::Kernel::Scalar, ""},
    {"Avx512OnAmd", "avx512", {"AuthenticAMD", 25, true, true}, md5::Kernel::Avx512, ""},
    {"Avx512Unavailable", "avx512", {"GenuineIntel", 6, true, false}, md5::Kernel::Scalar,
     "ZORV_MD5_KERNEL=avx512: this processor lacks AVX-512F or AVX-512VL; the automatic choice (scalar) is used."},
    {"NotAKernel", "sse", {"GenuineIntel", 6, true, true}, md5::Kernel::Avx512,
     "ZORV_MD5_KERNEL=sse: not a kernel (scalar or avx512); the automatic choice (avx512) is used."},
};

class InitialKernelTest : public ::testing::TestWithParam<ForcedKernel> {};

TEST_P(InitialKernelTest, HonoursTheVariableWherePossible) {
    std::string complaint;
    EXPECT_EQ(md5::InitialKernel(GetParam().variable, GetParam().processor, complaint), GetParam().expected);
    // The whole complaint is compared, so a change of its wording has to be made in the table as
    // well; for a row with "" the string must stay empty.
    EXPECT_EQ(complaint, GetParam().complaint);
}

INSTANTIATE_TEST_SUITE_P(Variable, InitialKernelTest, ::testing::ValuesIn(kForcedKernels),
                         [](const auto& info) { return std::string(info.param.name); });

// Holds on a processor with or without AVX-512: the two answers only have to agree.
TEST(KernelChoice, TheAvx512KernelIsAvailableExactlyWhereTheProcessorHasIt) {
    const md5::ProcessorInfo processor = md5::CurrentProcessor();
    EXPECT_EQ(md5::KernelAvailable(md5::Kernel::Avx512), processor.avx512f && processor.avx512vl);
}

TEST(MD5Context, InitZeroesEverythingButTheState) {
    MD5Context context;
    // Fills the context with a non-zero byte first, so a field that MD5Init failed to set would
    // keep 0xab and be noticed.
    std::memset(&context, 0xab, sizeof context);
    MD5Init(context);
    EXPECT_EQ(context.CountLow, 0u);
    EXPECT_EQ(context.CountHigh, 0u);
    EXPECT_EQ(context.State[0], 0x67452301u);
    EXPECT_EQ(context.State[1], 0xefcdab89u);
    EXPECT_EQ(context.State[2], 0x98badcfeu);
    EXPECT_EQ(context.State[3], 0x10325476u);
    for (auto byte : context.Buffer) EXPECT_EQ(byte, 0);
}

TEST(MD5Context, BufferHoldsTheBytesOfTheUnfinishedBlock) {
    const auto bytes = Pattern(64 + 10);
    MD5Context context;
    MD5Init(context);
    MD5Update(context, bytes.data(), 3);
    // Of these 71 bytes, 61 complete the first block with the 3 already there, and 10 are left at
    // the start of the buffer.
    MD5Update(context, bytes.data() + 3, 71);
    // The count is in bits: 74 * 8 = 592.
    EXPECT_EQ(context.CountLow, 74u * 8);
    EXPECT_EQ(std::memcmp(context.Buffer, bytes.data() + 64, 10), 0);
}

// 64 bytes short of 2^29 bytes (2^32 bits), then 72 more: the low word wraps into the high word,
// and the length words of the last block are the carried count.
TEST(MD5Context, BitCountCarriesIntoTheHighWord) {
    const auto tail = Pattern(72);
    MD5Context carried;
    MD5Init(carried);
    // 0xfffffe00 is 2^32 - 512. It is a whole number of 512-bit blocks, so it agrees with the
    // empty buffer MD5Init leaves. Adding 72 * 8 = 576 bits gives 2^32 + 64, that is 0x40 in the
    // low word and 1 in the high word.
    carried.CountLow = 0xfffffe00;
    MD5Update(carried, tail.data(), 72);
    EXPECT_EQ(carried.CountLow, 0x40u);
    EXPECT_EQ(carried.CountHigh, 1u);

    // The same blocks with the final count set by hand give the same digest.
    MD5Context reference;
    MD5Init(reference);
    MD5Update(reference, tail.data(), 72);
    // Replacing the count is possible because the buffer position stays the same: 576 bits and 64
    // bits both mean 8 bytes in the unfinished block.
    reference.CountLow = 0x40;
    reference.CountHigh = 1;
    MD5Digest a, b;
    MD5Final(carried, a);
    MD5Final(reference, b);
    EXPECT_EQ(Hex(a), Hex(b));

}

struct ResumedCount {
    const char* name;
    std::uint64_t blocks;
    std::uint32_t countLow;
    std::uint32_t countHigh;
};

// A block is 512 bits, so 2^23 blocks are 2^32 bits and first reach the high word, and 2^34 blocks
// are 2^43 bits, or 1 << 11 there. 2^55 blocks are 2^64 bits, which wrap to zero and leave the 3 *
// 512 = 1536 of the extra blocks.
const ResumedCount kResumedCounts[] = {
    {"NoBlocks", 0, 0, 0},
    {"OneBlock", 1, 512, 0},
    {"LastBlockBefore512MiB", (std::uint64_t{1} << 23) - 1, 0xfffffe00, 0},
    {"CarriesInto512MiB", std::uint64_t{1} << 23, 0, 1},
    {"PastOneTerabyte", (std::uint64_t{1} << 34) + 3, 1536, 1u << 11},
    {"WrapsModulo2To64Bits", (std::uint64_t{1} << 55) + 3, 1536, 0},
};

class ResumeTest : public ::testing::TestWithParam<ResumedCount> {};

// The resumed context is the one MD5Update would have left after as many whole blocks: the
// given state, the count of their bits, and an empty block buffer.
TEST_P(ResumeTest, CountsTheBitsOfTheBlocksDone) {
    // Four different words, so a state copied in the wrong order or only in part is noticed.
    const std::uint32_t state[4] = {1, 2, 3, 0xffffffff};
    MD5Context context;
    // Starts from garbage, since MD5Resume has to set every field itself without a call to MD5Init
    // before it.
    std::memset(&context, 0xab, sizeof context);
    MD5Resume(context, state, GetParam().blocks);
    EXPECT_EQ(context.CountLow, GetParam().countLow);
    EXPECT_EQ(context.CountHigh, GetParam().countHigh);
    EXPECT_EQ(std::memcmp(context.State, state, sizeof state), 0);
    for (auto byte : context.Buffer) EXPECT_EQ(byte, 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, ResumeTest, ::testing::ValuesIn(kResumedCounts),
                         [](const auto& info) { return std::string(info.param.name); });

// Lengths no 32-bit count can hold, in one call. The bytes are one period of 255 pages mapped over
// and over from one small memory file: gigabytes of input that cost a megabyte and stay in the
// cache. A period that divides no power of two shows an input read again from the start.
struct LargeSpan {
    const char* name;
    std::size_t length;
    const char* digest;  // from md5sum over the same bytes
};

// As a signed 32-bit number the first length would be negative, and cut to 32 bits the second
// would be 5.
const LargeSpan kLargeSpans[] = {
    {"PastTheSigned32BitRange", (std::size_t{1} << 31) + 17, "A479E3AC82E72AE9E168EB1FA1CFEF6D"},
    {"Past4GiB", (std::size_t{1} << 32) + 5, "B5E66939B8DBE78724952484C94D2492"},
};

void PrintTo(const LargeSpan& span, std::ostream* out) { *out << span.name; }

#if defined(__linux__)
// Holds a read-only view of at least the given length. When a system call fails, data() returns
// null and the test skips instead of failing.
class RepeatedBytes {
public:
    // Has to be a multiple of the page size, because each copy is placed with MAP_FIXED at a
    // page-aligned address.
    static constexpr std::size_t kPeriod = 255 * 4096;

    // Rounds the length up to whole periods: 2^31 + 17 bytes take 2057 of them, since 2056 come to
    // 32785 bytes too few.
    explicit RepeatedBytes(std::size_t length) : mapped_((length + kPeriod - 1) / kPeriod * kPeriod) {
        const int file = ::memfd_create("md5-test-period", MFD_CLOEXEC);
        if (file < 0 || ::ftruncate(file, kPeriod) != 0) {
            Fail(file);
            return;
        }
        void* period = ::mmap(nullptr, kPeriod, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        if (period == MAP_FAILED) {
            Fail(file);
            return;
        }
        auto* bytes = static_cast<unsigned char*>(period);
        // The product wraps at 32 bits and its top byte is kept. The digests in kLargeSpans belong
        // to exactly these bytes, so changing the formula means computing them again.
        for (std::uint32_t i = 0; i < kPeriod; ++i) bytes[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
        ::munmap(period, kPeriod);
        // Reserves the whole range first, without access or committed memory. The fixed mappings
        // below then replace only addresses that belong to this object.
        void* reserved = ::mmap(nullptr, mapped_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved == MAP_FAILED) {
            Fail(file);
            return;
        }
        // Set before the loop, so that the destructor releases the whole range even when a later
        // mapping fails.
        start_ = static_cast<unsigned char*>(reserved);
        for (std::size_t offset = 0; offset < mapped_; offset += kPeriod) {
            // Puts the same file pages at each step of the range, so the memory used stays at one
            // period. The mappings keep the file alive after its descriptor is closed.
            if (::mmap(start_ + offset, kPeriod, PROT_READ, MAP_SHARED | MAP_FIXED, file, 0) == MAP_FAILED) {
                Fail(file);
                return;
            }
        }
        ::close(file);
    }
    ~RepeatedBytes() {
        // One munmap over the range removes all the mappings in it.
        if (start_) ::munmap(start_, mapped_);
    }
    // A copy would unmap the same range a second time.
    RepeatedBytes(const RepeatedBytes&) = delete;
    RepeatedBytes& operator=(const RepeatedBytes&) = delete;

    // Tests failed_ and not just start_, because start_ is already set when a mapping in the loop
    // fails.
    const unsigned char* data() const { return failed_ ? nullptr : start_; }

private:
    // Closes the file if it was opened; a range already reserved is left to the destructor.
    void Fail(int file) {
        failed_ = true;
        if (file >= 0) ::close(file);
    }

    std::size_t mapped_;
    unsigned char* start_ = nullptr;
    bool failed_ = false;
};
#endif

class LargeSpanTest : public ::testing::TestWithParam<LargeSpan> {};

TEST_P(LargeSpanTest, OneCallGivesTheDigestOfAllItsBytes) {
#if defined(__linux__)
    const RepeatedBytes bytes(GetParam().length);
    if (!bytes.data()) GTEST_SKIP() << "cannot map a repeated period of bytes";
    MD5Context context;
    MD5Init(context);
    MD5Update(context, std::as_bytes(std::span(bytes.data(), GetParam().length)));
    // Widened to 64 bits before it is split: 2^31 + 17 bytes are 2^34 + 136 bits, so the low word
    // is 136 and the high word 4.
    const std::uint64_t bits = std::uint64_t{GetParam().length} * 8;
    EXPECT_EQ(context.CountLow, static_cast<std::uint32_t>(bits));
    EXPECT_EQ(context.CountHigh, static_cast<std::uint32_t>(bits >> 32));
    MD5Digest digest;
    MD5Final(context, digest);
    EXPECT_EQ(Hex(digest), GetParam().digest);
#else
    GTEST_SKIP() << "the repeated mapping is made with Linux's memfd_create";
#endif
}

INSTANTIATE_TEST_SUITE_P(Lengths, LargeSpanTest, ::testing::ValuesIn(kLargeSpans),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MD5Transform, MatchesTheFirstBlockOfTheRfcPadding) {
    // "abc" padded by hand: the block MD5Final compresses for a 3-byte message.
    std::uint32_t words[16] = {0x80636261};
    // Words are little-endian, so word 0 holds 'a', 'b', 'c' in its lower bytes and the 0x80
    // padding byte on top. Word 14 is the low half of the length in bits, 3 * 8 = 24, and word 15
    // stays zero.
    words[14] = 24;
    std::uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    MD5Transform(state, words);
    EXPECT_EQ(state[0], 0x98500190u);  // 90 01 50 98, the first bytes of MD5("abc")
}

}  // namespace
