// Speed of the MD5 kernels against OpenSSL's MD5 on 16 KiB buffers, and of FileDigest
// against coreutils' md5sum on one cached 1 GiB file, as ratios measured in the same run.
// Usage: md5_bench [FILE]   (FILE: a 1 GiB scratch file to create; default /tmp/zorv-md5-bench.bin)
#include <linux/perf_event.h>
#include <openssl/evp.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "digest_drivers.h"
#include "md5.h"
#include "md5_kernels.h"

namespace {

using Clock = std::chrono::steady_clock;

// Core cycles from the performance counters, where the kernel lets us read them.
class CycleCounter {
public:
    CycleCounter() {
        perf_event_attr attributes{};
        attributes.type = PERF_TYPE_HARDWARE;
        attributes.size = sizeof attributes;
        attributes.config = PERF_COUNT_HW_CPU_CYCLES;
        attributes.exclude_kernel = 1;
        attributes.exclude_hv = 1;
        descriptor_ = static_cast<int>(::syscall(SYS_perf_event_open, &attributes, 0, -1, -1, 0));
    }
    ~CycleCounter() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    bool available() const { return descriptor_ >= 0; }
    long long Read() const {
        long long value = 0;
        if (descriptor_ < 0 || ::read(descriptor_, &value, sizeof value) != sizeof value) return -1;
        return value;
    }

private:
    int descriptor_;
};

struct Measure {
    double seconds;
    double cyclesPerByte;  // negative when the counters cannot be read
};

constexpr std::size_t kBufferSize = 16 * 1024;
constexpr int kBuffersPerRun = 8192;  // 128 MiB per run

Measure Run(const std::function<void(const unsigned char*)>& digestBuffer, const std::vector<unsigned char>& buffer,
            const CycleCounter& cycles) {
    const long long startCycles = cycles.Read();
    const auto start = Clock::now();
    for (int i = 0; i < kBuffersPerRun; ++i) digestBuffer(buffer.data());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long long endCycles = cycles.Read();
    const double bytes = double(kBufferSize) * kBuffersPerRun;
    return {seconds, startCycles >= 0 && endCycles >= 0 ? double(endCycles - startCycles) / bytes : -1.0};
}

void DigestWithKernel(const unsigned char* bytes) {
    MD5Context context;
    MD5Init(context);
    MD5Update(context, bytes, kBufferSize);
    MD5Digest digest;
    MD5Final(context, digest);
    asm volatile("" : : "r"(&digest) : "memory");
}

void DigestWithOpenSsl(const unsigned char* bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes, kBufferSize, digest, &length, EVP_md5(), nullptr);
    asm volatile("" : : "r"(digest) : "memory");
}

// Best of several interleaved rounds, so both sides see the same machine load.
void CompareKernels() {
    std::vector<unsigned char> buffer(kBufferSize);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<unsigned char>(i * 31 + 7);
    CycleCounter cycles;
    std::printf("MD5 on %zu KiB buffers (best of 7 rounds)%s\n", kBufferSize / 1024,
                cycles.available() ? "" : "; cycle counters unavailable here");
    for (md5::Kernel kernel : {md5::Kernel::Scalar, md5::Kernel::Avx512}) {
        const char* name = kernel == md5::Kernel::Scalar ? "scalar" : "AVX-512VL";
        if (!md5::SelectKernel(kernel)) {
            std::printf("  %-10s not available on this processor\n", name);
            continue;
        }
        Measure ours{1e9, -1}, theirs{1e9, -1};
        for (int round = 0; round < 7; ++round) {
            const Measure a = Run(DigestWithKernel, buffer, cycles);
            const Measure b = Run(DigestWithOpenSsl, buffer, cycles);
            if (a.seconds < ours.seconds) ours = a;
            if (b.seconds < theirs.seconds) theirs = b;
        }
        const double megabytes = double(kBufferSize) * kBuffersPerRun / 1e6;
        std::printf("  %-10s %7.1f MB/s", name, megabytes / ours.seconds);
        if (ours.cyclesPerByte > 0) std::printf("  %.2f cycles/byte", ours.cyclesPerByte);
        std::printf("  | OpenSSL %7.1f MB/s", megabytes / theirs.seconds);
        if (theirs.cyclesPerByte > 0) std::printf("  %.2f cycles/byte", theirs.cyclesPerByte);
        std::printf("  | ratio %.3fx OpenSSL\n", theirs.seconds / ours.seconds);
    }
    md5::SelectKernel(md5::Kernel::Avx512) || md5::SelectKernel(md5::Kernel::Scalar);
}

double TimeFileDigest(const QString& path) {
    const auto start = Clock::now();
    MD5Digest digest;
    FileDigest(nullptr, path, digest);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double TimeMd5sum(const QString& path) {
    const auto start = Clock::now();
    QProcess md5sum;
    md5sum.start("md5sum", {path});
    md5sum.waitForFinished(-1);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void CompareWithMd5sum(const QString& path) {
    constexpr qint64 kFileSize = qint64{1} << 30;
    QFile file(path);
    if (file.size() != kFileSize) {
        if (!file.open(QIODevice::WriteOnly)) {
            std::printf("cannot create %s\n", qPrintable(path));
            return;
        }
        QByteArray chunk(1 << 20, '\0');
        for (int i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + 17);
        for (qint64 written = 0; written < kFileSize; written += chunk.size()) file.write(chunk);
        file.close();
    }
    TimeFileDigest(path);  // bring the file into the page cache
    double ours = 1e9, theirs = 1e9;
    for (int round = 0; round < 5; ++round) {
        ours = std::min(ours, TimeFileDigest(path));
        theirs = std::min(theirs, TimeMd5sum(path));
    }
    std::printf("FileDigest on a cached 1 GiB file (best of 5): %.3f s, md5sum %.3f s | ratio %.3fx md5sum\n", ours,
                theirs, theirs / ours);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    CompareKernels();
    CompareWithMd5sum(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("/tmp/zorv-md5-bench.bin"));
    return 0;
}
