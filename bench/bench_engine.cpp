// Protection speed and memory of the engine against a bare libqpdf
// read-and-encrypt of the same files (decode level none, no recompression,
// 256-bit AES), and for the large file against `openssl enc -aes-256-cbc`
// over the same bytes: the floor that reading, encrypting and writing the
// file costs.
//
//   bench_engine [small-file-count] [large-file-megabytes] [page-count]
//
// Generates its inputs in a temporary folder under TMPDIR, and prints the
// medians of several rounds, their ratios, and the peak memory of each side,
// measured in a fresh process of its own: for the large file, for a file of
// many pages, and for a third of the small files against all of them, which
// shows whether memory grows from file to file.
//
// The size of the output's writes is kBufferSize in
// engine/library/AtomicOutputFile.cpp. To compare two sizes, build the
// library with each, keep a copy of each libVarneloEngine.so in a folder of
// its own, and run this program against them in turn, many times over
// (LD_LIBRARY_PATH=that-folder bench_engine 0 1000 0).
#include "ProcessHeap.h"
#include "ScratchFolder.h"
#include "VarneloEngine.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Pseudo-random bytes made on demand, so a huge image never sits in memory.
class NoiseProvider final : public QPDFObjectHandle::StreamDataProvider
{
public:
    explicit NoiseProvider(size_t size) : m_size(size) {}
    void provideStreamData(QPDFObjGen const& og, Pipeline* pipeline) override
    {
        uint64_t state = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(og.getObj());
        std::vector<unsigned char> chunk(64 * 1024);
        for (size_t left = m_size; left > 0;) {
            const size_t n = std::min(left, chunk.size());
            for (size_t i = 0; i < n; i += 8) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                for (size_t b = 0; b < 8 && i + b < n; ++b)
                    chunk[i + b] = static_cast<unsigned char>(state >> (8 * b));
            }
            pipeline->write(chunk.data(), n);
            left -= n;
        }
        pipeline->finish();
    }

private:
    size_t m_size;
};

void AddInfo(QPDF& pdf, int index)
{
    QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString("Report " + std::to_string(index)));
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString("Zoë, 東京"));
    info.replaceKey("/Subject", QPDFObjectHandle::newString("Figures"));
    info.replaceKey("/Creator", QPDFObjectHandle::newString("Writer"));
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString("D:20240101120000Z"));
    pdf.getTrailer().replaceKey("/Info", info);
}

void MakeSmallPdf(const std::string& path, int index)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFPageDocumentHelper pages(pdf);
    for (int p = 0; p < 1 + index % 5; ++p) {
        std::string text = "BT /F1 11 Tf 72 720 Td 14 TL";
        for (int line = 0; line < 40; ++line)
            text += " (Line " + std::to_string(line) + " of page " + std::to_string(p + 1) + " of a report) '";
        text += " ET";
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>"));
        page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, text));
        pages.addPage(QPDFPageObjectHelper(page), false);
    }
    AddInfo(pdf, index);
    QPDFWriter writer(pdf, path.c_str());
    // Every tenth file carries an owner password only, as many do, and goes
    // through the decrypted work copy.
    if (index % 10 == 9)
        writer.setR4EncryptionParametersInsecure("", "boss", true, false, false, false, false, false, qpdf_r3p_full,
                                                 true, true);
    writer.write();
}

void MakeImagePdf(const std::string& path, int megabytes)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper pages(pdf);
    constexpr int kWidth = 1024;
    constexpr int kHeight = 341; // about 1 MB of RGB per image
    auto provider = std::make_shared<NoiseProvider>(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int p = 0; p < megabytes; ++p) {
        QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf);
        image.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /Width " + std::to_string(kWidth)
                                                  + " /Height " + std::to_string(kHeight)
                                                  + " /ColorSpace /DeviceRGB /BitsPerComponent 8 >>"));
        image.replaceStreamData(provider, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Page /MediaBox [0 0 612 204] /Resources << /XObject << >> >> >>"));
        page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q 612 0 0 204 0 0 cm /Im0 Do Q"));
        pages.addPage(QPDFPageObjectHelper(page), false);
    }
    AddInfo(pdf, 0);
    QPDFWriter writer(pdf, path.c_str());
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
}

// Pages that share one content stream and one font: a document of many
// objects and little data.
void MakeManyPagesPdf(const std::string& path, int pageCount)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    QPDFObjectHandle content = QPDFObjectHandle::newStream(&pdf, "BT /F1 11 Tf 72 720 Td (A page) Tj ET");
    QPDFPageDocumentHelper pages(pdf);
    for (int p = 0; p < pageCount; ++p) {
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>"));
        page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
        page.replaceKey("/Contents", content);
        pages.addPage(QPDFPageObjectHelper(page), false);
    }
    AddInfo(pdf, 0);
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
}

bool ProtectWithEngine(const std::string& input, const std::string& output)
{
    const int engine = DPLCreateLibrary();
    const std::u16string in(input.begin(), input.end());
    const std::u16string out(output.begin(), output.end());
    const std::u16string workCopy = out + u".work";
    const int analysis = DPLAnalyseFile(engine, in.c_str(), u"");
    bool ok = analysis > 0;
    if (ok) {
        std::u16string texts[9];
        for (int key = 0; key < 9; ++key)
            texts[key] = std::u16string(DPLGetAnalysisInfo(engine, analysis, key == 0 ? 8 : key + 1),
                                        DPLStringResultLength(engine));
        const bool encrypted = std::u16string(DPLGetAnalysisInfo(engine, analysis, 13)) != u"None";
        if (encrypted) {
            DPLDecrypt(engine);
            DPLDecryptFile(engine, in.c_str(), workCopy.c_str(), u"");
        }
        DPLDeleteAnalysis(engine, analysis);
        ok = DPLLoadFromFile(engine, (encrypted ? workCopy : in).c_str(), u"");
        for (int key = 0; ok && key < 9; ++key)
            ok = DPLSetInformation(engine, key, texts[key].c_str());
        const int permissions = DPLEncodePermissions(engine, 1, 0, 0, 0, 0, 1, 0, 1);
        ok = ok && DPLEncrypt(engine, u"owner-secret", u"user-secret", 4, permissions)
            && DPLSaveToFile(engine, out.c_str());
    }
    DPLReleaseLibrary(engine);
    std::error_code ignored;
    fs::remove(std::string(output + ".work"), ignored);
    return ok;
}

bool ProtectWithQpdf(const std::string& input, const std::string& output)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(input.c_str());
        QPDFWriter writer(pdf, output.c_str());
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        writer.setR6EncryptionParameters("user-secret", "owner-secret", true, false, false, false, false, false,
                                         qpdf_r3p_full, true);
        writer.write();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// libqpdf's 256-bit key setup alone: four password hashes that every file
// needs with keys and salts of its own, and the floor of a small file's time.
double KeySetupSeconds(int count)
{
    QPDF pdf;
    pdf.emptyPDF();
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setR6EncryptionParameters("user-secret", "owner-secret", true, false, false, false, false, false,
                                         qpdf_r3p_full, true);
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / count;
}

using Protector = bool (*)(const std::string&, const std::string&);

// Each round writes into an empty folder, as a batch into a new output folder does.
double SecondsFor(Protector protect, const std::vector<std::string>& inputs, const fs::path& outputs)
{
    fs::remove_all(outputs);
    fs::create_directories(outputs);
    const auto start = Clock::now();
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!protect(inputs[i], (outputs / ("out" + std::to_string(i) + ".pdf")).string())) {
            std::fprintf(stderr, "protection failed: %s\n", inputs[i].c_str());
            std::exit(1);
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct ChildResult
{
    double seconds = 0;
    long peakKilobytes = 0;
};

// Runs a program and waits for it; its peak memory, or -1 when it failed.
long SpawnAndWait(char* const* argv)
{
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

// A child's peak memory counts what its parent held when it was spawned, so
// each program runs under a fresh small copy of this one ("--measure file
// program...") that writes the program's own peak to file.
int Measure(const char* resultFile, char* const* argv)
{
    const long peak = SpawnAndWait(argv);
    if (FILE* result = std::fopen(resultFile, "w")) {
        std::fprintf(result, "%ld\n", peak);
        std::fclose(result);
    }
    return peak < 0 ? 1 : 0;
}

ChildResult RunProgram(const std::vector<std::string>& arguments, const std::string& output)
{
    fs::remove(output); // the engine never writes over a file
    const std::string resultFile = output + ".peak";
    std::vector<std::string> all{fs::read_symlink("/proc/self/exe").string(), "--measure", resultFile};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const bool ok = SpawnAndWait(argv.data()) >= 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    long peak = -1;
    if (FILE* result = std::fopen(resultFile.c_str(), "r")) {
        if (std::fscanf(result, "%ld", &peak) != 1)
            peak = -1;
        std::fclose(result);
    }
    fs::remove(resultFile);
    if (!ok || peak < 0) {
        std::fprintf(stderr, "%s failed on the large file\n", arguments[0].c_str());
        std::exit(1);
    }
    return {seconds, peak};
}

// Runs this program again as "--protect engine|qpdf input output", so the
// peak memory is that of the protection alone.
ChildResult RunChild(const char* side, const std::string& input, const std::string& output)
{
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    return RunProgram({self, "--protect", side, input, output}, output);
}

// The engine on the first count small files, one after another in one process.
ChildResult RunSmallFiles(const std::vector<std::string>& inputs, int count, const fs::path& outputs)
{
    fs::remove_all(outputs);
    fs::create_directories(outputs);
    std::vector<std::string> arguments{fs::read_symlink("/proc/self/exe").string(), "--protect", "engine"};
    for (int i = 0; i < count; ++i) {
        arguments.push_back(inputs[static_cast<size_t>(i)]);
        arguments.push_back((outputs / ("out" + std::to_string(i) + ".pdf")).string());
    }
    return RunProgram(arguments, (outputs / "memory").string());
}

ChildResult RunOpenssl(const std::string& input, const std::string& output)
{
    return RunProgram({"openssl", "enc", "-aes-256-cbc", "-pbkdf2", "-pass", "pass:owner-secret", "-in", input, "-out",
                       output},
                      output);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    KeepHeapTopPad();
    if (argc > 3 && std::string(argv[1]) == "--measure")
        return Measure(argv[2], argv + 3);
    // --protect engine|qpdf [input output]...
    if (argc >= 3 && argc % 2 == 1 && std::string(argv[1]) == "--protect") {
        const Protector protect = std::string(argv[2]) == "engine" ? ProtectWithEngine : ProtectWithQpdf;
        for (int i = 3; i < argc; i += 2) {
            if (!protect(argv[i], argv[i + 1]))
                return 1;
        }
        return 0;
    }
    const int smallCount = argc > 1 ? std::atoi(argv[1]) : 300;
    const int largeMegabytes = argc > 2 ? std::atoi(argv[2]) : 300;
    const int pageCount = argc > 3 ? std::atoi(argv[3]) : 100000;

    const fs::path root = ScratchFolder("bench_engine");
    fs::create_directories(root / "small");

    std::vector<std::string> inputs;
    for (int i = 0; i < smallCount; ++i) {
        inputs.push_back((root / "small" / ("file" + std::to_string(i) + ".pdf")).string());
        MakeSmallPdf(inputs.back(), i);
    }
    // Warm the page cache and the libraries, then the two sides take turns.
    SecondsFor(ProtectWithQpdf, inputs, root / "out-qpdf");
    SecondsFor(ProtectWithEngine, inputs, root / "out-engine");
    std::vector<double> engineTimes;
    std::vector<double> qpdfTimes;
    for (int round = 0; round < 5; ++round) {
        qpdfTimes.push_back(SecondsFor(ProtectWithQpdf, inputs, root / "out-qpdf"));
        engineTimes.push_back(SecondsFor(ProtectWithEngine, inputs, root / "out-engine"));
    }
    const double engineSmall = Median(engineTimes);
    const double qpdfSmall = Median(qpdfTimes);
    std::printf("%d small files, 256-bit AES, median of 5: engine %.3f s (%.2f ms a file), libqpdf %.3f s, "
                "ratio %.3f\n",
                smallCount, engineSmall, 1000 * engineSmall / smallCount, qpdfSmall, engineSmall / qpdfSmall);
    std::printf("  libqpdf's 256-bit key setup alone: %.2f ms a file\n", 1000 * KeySetupSeconds(100));
    const ChildResult third = RunSmallFiles(inputs, smallCount / 3, root / "out-engine");
    const ChildResult all = RunSmallFiles(inputs, smallCount, root / "out-engine");
    std::printf("  engine peak memory over %d of them %.1f MB, over all %d %.1f MB\n", smallCount / 3,
                third.peakKilobytes / 1024.0, smallCount, all.peakKilobytes / 1024.0);

    if (pageCount > 0) {
        const std::string many = (root / "pages.pdf").string();
        MakeManyPagesPdf(many, pageCount);
        const ChildResult q = RunChild("qpdf", many, (root / "out-qpdf" / "pages.pdf").string());
        const ChildResult e = RunChild("engine", many, (root / "out-engine" / "pages.pdf").string());
        std::printf("%d pages (%.1f MB): engine %.3f s, libqpdf %.3f s; peak memory engine %.1f MB, libqpdf %.1f MB\n",
                    pageCount, static_cast<double>(fs::file_size(many)) / (1024.0 * 1024.0), e.seconds, q.seconds,
                    e.peakKilobytes / 1024.0, q.peakKilobytes / 1024.0);
    }

    if (largeMegabytes > 0) {
        fs::create_directories(root / "out-engine");
        fs::create_directories(root / "out-qpdf");
        const std::string large = (root / "large.pdf").string();
        MakeImagePdf(large, largeMegabytes);
        const double size = static_cast<double>(fs::file_size(large)) / (1024.0 * 1024.0);
        const std::string qpdfOut = (root / "out-qpdf" / "large.pdf").string();
        const std::string engineOut = (root / "out-engine" / "large.pdf").string();
        const std::string opensslOut = (root / "out-engine" / "large.enc").string();
        RunChild("qpdf", large, qpdfOut); // warms the page cache
        std::vector<double> qpdf, engine, openssl;
        long qpdfPeak = 0, enginePeak = 0, opensslPeak = 0;
        for (int round = 0; round < 3; ++round) {
            const ChildResult q = RunChild("qpdf", large, qpdfOut);
            const ChildResult e = RunChild("engine", large, engineOut);
            const ChildResult o = RunOpenssl(large, opensslOut);
            qpdf.push_back(q.seconds);
            engine.push_back(e.seconds);
            openssl.push_back(o.seconds);
            qpdfPeak = std::max(qpdfPeak, q.peakKilobytes);
            enginePeak = std::max(enginePeak, e.peakKilobytes);
            opensslPeak = std::max(opensslPeak, o.peakKilobytes);
        }
        const double e = Median(engine), q = Median(qpdf), o = Median(openssl);
        std::printf("large file (%.0f MB), median of 3: engine %.3f s, libqpdf %.3f s, openssl enc -aes-256-cbc "
                    "%.3f s\n",
                    size, e, q, o);
        std::printf("  engine / libqpdf %.3f, engine / openssl %.3f; peak memory engine %.1f MB, libqpdf %.1f MB, "
                    "openssl %.1f MB\n",
                    e / q, e / o, enginePeak / 1024.0, qpdfPeak / 1024.0, opensslPeak / 1024.0);
    }
    fs::remove_all(root);
    return 0;
}
