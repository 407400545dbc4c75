// SPDX-License-Identifier: MIT
// Speed of Zorv-MD5 against OpenSSL's MD5 and coreutils' md5sum, as ratios measured in one run
// on this machine, with many short samples interleaved so that both sides see the same load.
// - The engine: each kernel and the automatic choice against OpenSSL's streaming
//   EVP_DigestUpdate, on a running context fed 16 KiB buffers, 1 MiB per sample.
// - A 1 GiB file in the page cache: the window's path (the program started on the file, as the
//   file manager's verb starts it, until the "Information" box shows), FileDigest without a
//   window (as md5file), md5sum and `openssl dgst -md5`; wall and CPU time. Where the time goes:
//   fetching the file alone, and the engine alone at its measured speed. The peak resident
//   memory of the window's path and of FileDigest beyond what the process held before.
// - The same file read from the disk, after the page cache is dropped (root only).
// - The memo holding 50 MB of text: a paste and keystrokes, and the program's own work per
//   change (in a process of its own, for its peak memory).
// Usage: md5_bench [FILE]   (FILE: a 1 GiB scratch file to create; default /tmp/zorv-md5-bench.bin)
// With ZORV_BENCH_CACHED_ONLY set, only the cached file: no engine part, no memo, and no dropped
// page cache, which would disturb whatever else runs on the machine.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "text/language.h"
#include "jobs/digest_drivers.h"
#include "engine/md5.h"
#include "engine/md5_kernels.h"
#include "gui/main_window.h"
#include "memo_bench.h"
#include "samples.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double CpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string CpuInfoField(const std::string& field) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind(field, 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos) return line.substr(colon + 2);
        }
    }
    return "?";
}

void PrintProcessor() {
    const md5::ProcessorInfo processor = md5::CurrentProcessor();
    std::printf("Processor: %s (%s, family %d, model %s), AVX-512F/VL %s; kernel chosen: %s\n",
                CpuInfoField("model name").c_str(), processor.vendor.c_str(), processor.family,
                CpuInfoField("model").c_str(), processor.avx512f && processor.avx512vl ? "yes" : "no",
                md5::KernelName(md5::SelectedKernel()));
}

constexpr std::size_t kBufferSize = 16 * 1024;
constexpr int kBuffersPerSample = 64;  // 1 MiB
constexpr int kEngineRounds = 200;

struct EngineCase {
    const char* name;
    std::function<void(const unsigned char*)> digestSample;  // one sample of kBuffersPerSample buffers
    Samples samples;
};

void CompareEngines() {
    std::vector<unsigned char> buffer(kBufferSize);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<unsigned char>(i * 31 + 7);

    const md5::Kernel automatic = md5::SelectedKernel();
    MD5Context ours;
    MD5Init(ours);
    auto withKernel = [&ours](md5::Kernel kernel) {
        return [&ours, kernel](const unsigned char* bytes) {
            md5::SelectKernel(kernel);
            for (int i = 0; i < kBuffersPerSample; ++i) MD5Update(ours, bytes, kBufferSize);
        };
    };
    EVP_MD_CTX* theirs = EVP_MD_CTX_new();
    EVP_DigestInit_ex(theirs, EVP_md5(), nullptr);

    std::vector<EngineCase> cases;
    cases.push_back({"OpenSSL", [theirs](const unsigned char* bytes) {
                         for (int i = 0; i < kBuffersPerSample; ++i) EVP_DigestUpdate(theirs, bytes, kBufferSize);
                     }, {}});
    cases.push_back({"scalar", withKernel(md5::Kernel::Scalar), {}});
    if (md5::KernelAvailable(md5::Kernel::Avx512)) cases.push_back({"avx512", withKernel(md5::Kernel::Avx512), {}});
    cases.push_back({"automatic", withKernel(automatic), {}});

    for (int round = 0; round < kEngineRounds; ++round) {
        for (EngineCase& c : cases) {
            const auto start = Clock::now();
            c.digestSample(buffer.data());
            c.samples.seconds.push_back(Seconds(Clock::now() - start));
        }
    }
    md5::SelectKernel(automatic);
    EVP_MD_CTX_free(theirs);

    const double megabytes = double(kBufferSize) * kBuffersPerSample / 1e6;
    const Samples& openssl = cases.front().samples;
    std::printf("\nEngine, streaming 16 KiB buffers, %d interleaved samples of 1 MiB (best | median):\n", kEngineRounds);
    for (const EngineCase& c : cases) {
        std::printf("  %-10s %7.1f | %7.1f MB/s", c.name, megabytes / c.samples.Best(), megabytes / c.samples.Median());
        if (&c.samples != &openssl) {
            std::printf("   %.3fx | %.3fx OpenSSL", openssl.Best() / c.samples.Best(), openssl.Median() / c.samples.Median());
        }
        std::printf("\n");
    }
}

struct Timing {
    double wall = 0;
    double cpu = 0;
    double uiCpu = 0;  // the user-interface thread's share, for the window
};

// The program as the file manager's verb starts it, timed from the window's creation to the
// "Information" box, which is then closed.
Timing TimeWindow(const QString& path) {
    SetLanguageSwitch(false);
    struct BoxWatcher : QObject {
        Clock::time_point shown{};
        double cpuShown = 0;
        double uiCpuShown = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show && shown == Clock::time_point{}) {
                if (auto* box = qobject_cast<QDialog*>(watched)) {
                    shown = Clock::now();
                    cpuShown = CpuSeconds(RUSAGE_SELF);
                    uiCpuShown = CpuSeconds(RUSAGE_THREAD);
                    QMetaObject::invokeMethod(box, &QDialog::accept, Qt::QueuedConnection);
                }
            }
            return false;
        }
    } watcher;
    qApp->installEventFilter(&watcher);
    const double cpuStart = CpuSeconds(RUSAGE_SELF);
    const double uiCpuStart = CpuSeconds(RUSAGE_THREAD);
    const auto start = Clock::now();
    {
        // As the program start: the window shown, then its event loop, which runs the digest.
        TfrmMain window({path});
        window.show();
        while (watcher.shown == Clock::time_point{}) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    qApp->removeEventFilter(&watcher);
    return {Seconds(watcher.shown - start), watcher.cpuShown - cpuStart, watcher.uiCpuShown - uiCpuStart};
}

// The window's own start-up, to be taken off: the same start with no file to digest.
Timing TimeWindowStartUp() {
    SetLanguageSwitch(false);
    const double cpuStart = CpuSeconds(RUSAGE_SELF);
    const double uiCpuStart = CpuSeconds(RUSAGE_THREAD);
    const auto start = Clock::now();
    {
        TfrmMain window;
        window.show();
        QCoreApplication::processEvents();
    }
    return {Seconds(Clock::now() - start), CpuSeconds(RUSAGE_SELF) - cpuStart, CpuSeconds(RUSAGE_THREAD) - uiCpuStart};
}

Timing TimeInProcess(const std::function<void()>& work) {
    const double cpuStart = CpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    work();
    return {Seconds(Clock::now() - start), CpuSeconds(RUSAGE_SELF) - cpuStart};
}

Timing TimeCommand(const QString& program, const QStringList& arguments) {
    const double cpuStart = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForFinished(-1);
    return {Seconds(Clock::now() - start), CpuSeconds(RUSAGE_CHILDREN) - cpuStart};
}

// The file fetched as FileDigest fetches it, with no digest: what reading alone costs.
void ReadOnly(const QString& path) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    std::vector<char> piece(256 * 1024);
    while (::read(descriptor, piece.data(), piece.size()) > 0) {
    }
    ::close(descriptor);
}

// The engine alone over the same bytes, mapped and in memory before the clock starts: the time
// no way of fetching the file can beat.
Timing KernelAlone(const QString& path) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    const auto size = static_cast<std::size_t>(::lseek(descriptor, 0, SEEK_END));
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, descriptor, 0);
    ::close(descriptor);
    if (mapping == MAP_FAILED) return {1e9, 1e9};
    const auto* bytes = static_cast<const unsigned char*>(mapping);
    const Timing timing = TimeInProcess([&] {
        MD5Context context;
        MD5Init(context);
        constexpr std::size_t kPiece = 256 * 1024;
        for (std::size_t offset = 0; offset < size; offset += kPiece) {
            MD5Update(context, bytes + offset, static_cast<std::int32_t>(std::min(kPiece, size - offset)));
        }
        MD5Digest digest;
        MD5Final(context, digest);
    });
    ::munmap(mapping, size);
    return timing;
}

void FileDigestWithoutWindow(const QString& path) {
    MD5Digest digest;
    if (FileDigest(path, digest) != FileDigestResult::Written) std::fprintf(stderr, "no digest of %s\n", qPrintable(path));
}

bool DropPageCache() {
    ::sync();
    std::ofstream control("/proc/sys/vm/drop_caches");
    control << "3\n";
    control.flush();
    return static_cast<bool>(control);
}

struct FileCase {
    const char* name;
    std::function<Timing()> run;
    Timing best{1e9, 1e9, 1e9};
};

bool MakeFile(const QString& path, qint64 size) {
    QFile file(path);
    if (file.size() == size) return true;
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + 17);
    for (qint64 written = 0; written < size; written += chunk.size()) {
        if (file.write(chunk) != chunk.size()) return false;
    }
    return true;
}

void CompareFiles(const QString& path) {
    constexpr qint64 kFileSize = qint64{1} << 30;
    if (!MakeFile(path, kFileSize)) {
        std::printf("cannot create %s\n", qPrintable(path));
        return;
    }
    const Timing startUp = TimeWindowStartUp();
    std::vector<FileCase> cases = {
        {"window", [&] { return TimeWindow(path); }},
        {"FileDigest", [&] { return TimeInProcess([&] { FileDigestWithoutWindow(path); }); }},
        {"md5sum", [&] { return TimeCommand(QStringLiteral("md5sum"), {path}); }},
        {"openssl", [&] { return TimeCommand(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-md5"), path}); }},
        {"read alone", [&] { return TimeInProcess([&] { ReadOnly(path); }); }},
        {"kernel alone", [&] { return KernelAlone(path); }},
    };
    ReadOnly(path);  // into the page cache
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        for (FileCase& c : cases) {
            const Timing t = c.run();
            c.best.wall = std::min(c.best.wall, t.wall);
            c.best.cpu = std::min(c.best.cpu, t.cpu);
            c.best.uiCpu = std::min(c.best.uiCpu, t.uiCpu);
        }
    }
    cases[0].best.wall -= startUp.wall;
    cases[0].best.cpu -= startUp.cpu;
    cases[0].best.uiCpu -= startUp.uiCpu;

    const Timing& md5sum = cases[2].best;
    std::printf("\nA cached 1 GiB file, best of %d interleaved rounds (the window's start-up, %.3f s, taken off):\n",
                kRounds, startUp.wall);
    const Timing& kernel = cases.back().best;
    for (const FileCase& c : cases) {
        std::printf("  %-12s %6.3f s wall %6.3f s CPU   %.3fx md5sum   %+5.1f%% wall against the kernel alone\n", c.name,
                    c.best.wall, c.best.cpu, md5sum.wall / c.best.wall, 100 * (c.best.wall / kernel.wall - 1));
    }
    std::printf("  the window's user-interface thread: %.3f s CPU, %.1f%% of the digest's\n",
                std::max(0.0, cases[0].best.uiCpu), 100 * std::max(0.0, cases[0].best.uiCpu) / cases[0].best.cpu);
    // The digest holds a window of the file in memory, whatever the file's size, not the file.
    for (int i : {0, 1}) {
        ResetPeak();
        const long before = StatusKiB("VmRSS:");
        cases[i].run();
        std::printf("  %s: peak resident memory %ld KiB beyond the %ld KiB before it\n", cases[i].name,
                    StatusKiB("VmHWM:") - before, before);
    }

    if (qEnvironmentVariableIsSet("ZORV_BENCH_CACHED_ONLY")) return;
    constexpr int kDiskRounds = 2;
    std::printf("\nThe same file read from the disk, the page cache dropped before each, best of %d rounds:\n", kDiskRounds);
    if (!DropPageCache()) {
        std::printf("  not measured: the page cache cannot be dropped here (needs root)\n");
        return;
    }
    std::vector<Timing> fromDisk(4, Timing{1e9, 1e9});
    for (int round = 0; round < kDiskRounds; ++round) {
        for (int i = 0; i < 4; ++i) {
            DropPageCache();
            const Timing t = cases[i].run();
            fromDisk[i].wall = std::min(fromDisk[i].wall, t.wall);
            fromDisk[i].cpu = std::min(fromDisk[i].cpu, t.cpu);
        }
    }
    fromDisk[0].wall -= startUp.wall;
    fromDisk[0].cpu -= startUp.cpu;
    for (int i = 0; i < 4; ++i) {
        std::printf("  %-11s %6.3f s wall %6.3f s CPU   %.3fx md5sum\n", cases[i].name, fromDisk[i].wall, fromDisk[i].cpu,
                    fromDisk[2].wall / fromDisk[i].wall);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--memo") == 0) return MeasureMemo();
    const auto start = Clock::now();
    PrintProcessor();
    if (!qEnvironmentVariableIsSet("ZORV_BENCH_CACHED_ONLY")) CompareEngines();
    CompareFiles(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zorv-md5-bench.bin"));
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("ZORV_BENCH_CACHED_ONLY")) return 0;
    QProcess memo;
    memo.setProcessChannelMode(QProcess::ForwardedChannels);
    memo.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memo")});
    memo.waitForFinished(-1);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("\nPeak resident memory of this run: %ld KiB; the whole run took %.0f s\n", usage.ru_maxrss,
                Seconds(Clock::now() - start));
    return 0;
}
