// Small crafted files that cost a careless reader seconds, hours or
// gigabytes: page trees that repeat or loop through direct nodes, predictor
// rows sized from absurd parameters, streams that inflate a thousandfold
// twice over, an XMP packet of white space, a million cross-reference
// entries. Then files that real writers make at the engine's bounds (one
// object stream of tens of times the file, cross-reference streams of a
// million free entries, a long XMP history), which it must read whole.
// Each engine call runs in a process of its own under a time limit and an
// address-space cap (the analysis; then the load, the information, the
// encryption and the save, as a batch does), beside `mutool info`,
// `qpdf --check` and `pdfinfo` on the same file.
//
//   bench_hostile [seconds-limit] [case-name-part]
//
// Prints each case's wall time and peak memory (for the engine, above the
// footprint of a process that analysed a plain one-page file; for the tools,
// all of it), and the engine's result: its error code, or the output's size. The files are made under TMPDIR.
#include "HostileFiles.h"
#include "LegalExtremes.h"
#include "ScratchFolder.h"
#include "VarneloEngine.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// ---- Making the files -------------------------------------------------------

struct Case
{
    std::string name;
    std::function<void(const QString& path)> make;
};

// A case whose file is made whole in memory.
std::function<void(const QString&)> Bytes(const std::function<QByteArray()>& make)
{
    return [make](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(make()) < 0)
            std::exit(1);
    };
}

std::vector<Case> Cases()
{
    const QByteArray png = "/Predictor 12/Columns " + kHuge;
    return {
        {"plain", Bytes([] { return ObjectStreamFile("/N 1", kCatalogInStream); })},
        {"tree: root listed again 200,000 times", [](const QString& path) { RootListedAfterItsPage(path, 200000); }},
        {"tree: loop through a direct node", LoopThroughDirectNode},
        {"tree: 40 levels of shared direct nodes", [](const QString& path) { DirectNodesSharingKids(path, 40); }},
        {"xref stream: PNG predictor, huge /Columns", Bytes([=] { return XrefStreamFile(Predicted("/FlateDecode", png, true)); })},
        {"xref stream: the same, five chained by /Prev",
         Bytes([=] { return XrefStreamFile(Predicted("/FlateDecode", png, true), 5); })},
        {"xref stream: TIFF predictor, huge /Columns",
         Bytes([] { return XrefStreamFile(Predicted("/FlateDecode", "/Predictor 2/Columns " + kHuge, false)); })},
        {"xref stream: TIFF predictor, huge /Colors",
         Bytes([] { return XrefStreamFile(Predicted("/FlateDecode", "/Predictor 2/Columns 4/Colors " + kHuge, false)); })},
        {"xref stream: LZW, PNG predictor, huge /Columns",
         Bytes([] { return XrefStreamFile(Predicted("/LZWDecode", "/Predictor 15/Columns " + kHuge, true)); })},
        {"xref stream: two Flate layers, 700 MB", Bytes([] {
             return XrefStreamFile([](const QByteArray& rows) {
                 return std::pair{QByteArray("/Filter[/FlateDecode/FlateDecode]"), Deflated(Deflated(rows, 0, 700 << 20))};
             });
         })},
        {"object stream: catalog, PNG predictor, huge /Columns",
         Bytes([=] { return ObjectStreamFile("/N 1/Filter/FlateDecode/DecodeParms<<" + png + ">>", Deflated(kCatalogInStream)); })},
        {"object stream: catalog, TIFF predictor, huge /Colors", Bytes([] {
             return ObjectStreamFile("/N 1/Filter/FlateDecode/DecodeParms<</Predictor 2/Columns 1/Colors " + kHuge + ">>",
                                     Deflated(kCatalogInStream));
         })},
        {"object stream: two Flate layers, 1 GiB", Bytes([] {
             return ObjectStreamFile("/N 1/Filter[/FlateDecode/FlateDecode]", Deflated(Deflated(kCatalogInStream, ' ', 1 << 30)));
         })},
        {"object stream: /N 2147483647", Bytes([] { return ObjectStreamFile("/N 2147483647", kCatalogInStream); })},
        {"XMP: two Flate layers, 200 MB of white space", Bytes([] { return XmpInWhiteSpaceFile(200 << 20); })},
        {"object streams: eighty rows a predictor completes to a mebibyte", Bytes([] {
             return ObjectStreamsFile(80, "/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 1048576>>",
                                      Deflated(QByteArray(1, '\0') + "10 0 <</K 1>>"));
         })},
        {"xref stream: a million entries in use at offset 0", Bytes([] { return ManyXrefEntriesFile(1, 1000000); })},
        {"xref stream: a million entries in an object stream not there", Bytes([] { return ManyXrefEntriesFile(2, 1000000); })},
        {"xref streams: ten chained, each a million free entries", Bytes([] { return ManyXrefEntriesFile(0, 1000000, 10); })},
        {"xref stream: free entries read again as the object stream of /Encrypt",
         Bytes([] { return XrefStreamReadAgainFile(500000); })},
        {"legal: 17,000 links to one address in one object stream", Bytes([] { return LinksFile(40, 425); })},
        {"legal: 17,000 template pages in one object stream", Bytes([] { return TemplatePagesFile(17000); })},
        {"legal: 30,000 check boxes in one object stream", Bytes([] { return CheckBoxFormFile(300, 100); })},
        {"legal: structure tree of 24,000 elements", Bytes([] { return StructureTreeFile(400, 60); })},
        {"legal: xref stream of 1,000,000 entries, 40 in use", Bytes([] { return SparseXrefFile(1000000, true); })},
        {"legal: the same, free entries linked", Bytes([] { return SparseXrefFile(1000000, true, FreeEntries::Linked); })},
        {"legal: XMP history of 9 MB", Bytes([] { return XmpHistoryFile(30000); })},
    };
}

// ---- Running ----------------------------------------------------------------

std::u16string U16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The engine's code for the call, or for a protection that wrote its
// output, the output's size as a negative number.
long long EngineCall(const std::string& call, const std::string& input, const std::string& output)
{
    const int engine = DPLCreateLibrary();
    long long result = 0;
    if (call == "analyse") {
        const int analysis = DPLAnalyseFile(engine, U16(input).c_str(), u"");
        result = analysis > 0 ? 0 : DPLLastErrorCode(engine);
    } else {
        static const char16_t* const kValues[9] = {u"1.7", u"Author", u"Title", u"Subject", u"Keywords",
                                                   u"Creator", u"Producer", u"D:20240101", u"D:20240102"};
        bool ok = DPLLoadFromFile(engine, U16(input).c_str(), u"");
        for (int key = 0; ok && key < 9; ++key)
            ok = DPLSetInformation(engine, key, kValues[key]);
        ok = ok && DPLEncrypt(engine, u"owner", u"user", 4, DPLEncodePermissions(engine, 1, 0, 0, 0, 0, 0, 0, 0));
        ok = ok && DPLSaveToFile(engine, U16(output).c_str());
        result = ok ? -static_cast<long long>(fs::file_size(output)) : DPLLastErrorCode(engine);
    }
    DPLReleaseLibrary(engine);
    return result;
}

struct Run
{
    double seconds = 0;
    long peakKilobytes = 0;
    bool timedOut = false;
    int exitCode = -1;
    std::string output;
};

// The high-water mark of a process's memory since it loaded its program; 0
// when it is gone.
long PeakKilobytesOf(const std::string& process)
{
    std::ifstream status("/proc/" + process + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Runs a program with its standard output kept, stopping it at the limit.
Run Spawn(const std::vector<std::string>& arguments, double limit)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<std::string> copy = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copy)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    Run run;
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return run;
    }
    std::thread reader([&run, fd = pipeEnds[0]] {
        char chunk[4096];
        for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
            run.output.append(chunk, static_cast<size_t>(n));
        close(fd);
    });
    int status = 0;
    rusage usage{};
    long sampled = 0;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        sampled = std::max(sampled, PeakKilobytesOf(std::to_string(pid)));
        if (std::chrono::duration<double>(Clock::now() - start).count() > limit) {
            kill(pid, SIGKILL);
            run.timedOut = true;
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    reader.join();
    // A spawned child's peak starts from this process's own, since the
    // child ran in its memory until it loaded the program: a peak above ours
    // is the child's, any other is better told by the samples.
    run.peakKilobytes = usage.ru_maxrss > PeakKilobytesOf("self") ? usage.ru_maxrss : sampled;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Self()
{
    return fs::read_symlink("/proc/self/exe").string();
}

std::string EngineResult(const Run& run)
{
    if (run.timedOut)
        return "stopped at the limit";
    long long result = 0;
    if (std::sscanf(run.output.c_str(), "%lld", &result) != 1)
        return "ended without a result (exit " + std::to_string(run.exitCode) + ")";
    if (result < 0)
        return "written, " + std::to_string(-result) + " bytes";
    return result == 0 ? "ok" : "code " + std::to_string(result);
}

void Print(const char* who, const Run& run, long footprint, const std::string& result)
{
    std::printf("  %-9s %7.3f s %8.1f MB  %s\n", who, run.seconds, (run.peakKilobytes - footprint) / 1024.0,
                result.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    // --call analyse|protect input output: one engine call in this process,
    // its result on standard output.
    if (argc == 5 && std::string(argv[1]) == "--call") {
        // Past this the machine would swap, and the answer is plain already.
        const rlim_t cap = 6ull << 30;
        const rlimit limit{cap, cap};
        setrlimit(RLIMIT_AS, &limit);
        std::printf("%lld\n", EngineCall(argv[2], argv[3], argv[4]));
        return 0;
    }
    const double limit = argc > 1 ? std::atof(argv[1]) : 60;
    const std::string only = argc > 2 ? argv[2] : "";
    const fs::path root = ScratchFolder("bench_hostile");
    long footprint = 0;
    for (const Case& c : Cases()) {
        if (c.name != "plain" && c.name.find(only) == std::string::npos)
            continue;
        const std::string input = (root / "input.pdf").string();
        const std::string output = (root / "output.pdf").string();
        c.make(QString::fromStdString(input));
        if (c.name == "plain") {
            footprint = Spawn({Self(), "--call", "analyse", input, output}, limit).peakKilobytes;
            std::printf("engine footprint (a plain file analysed): %.1f MB; limit %.0f s; memory is above it\n",
                        footprint / 1024.0, limit);
            continue;
        }
        std::printf("%s (%ju bytes)\n", c.name.c_str(), static_cast<uintmax_t>(fs::file_size(input)));
        const Run analysis = Spawn({Self(), "--call", "analyse", input, output}, limit);
        Print("analysis", analysis, footprint, EngineResult(analysis));
        fs::remove(output);
        const Run protection = Spawn({Self(), "--call", "protect", input, output}, limit);
        Print("protect", protection, footprint, EngineResult(protection));
        if (fs::exists(output)) {
            const Run check = Spawn({"qpdf", "--check", "--password=user", output}, limit);
            std::printf("  %-9s exit %d on the protected copy\n", "qpdf", check.exitCode);
            fs::remove(output);
        }
        for (const auto& tool : std::vector<std::vector<std::string>>{
                 {"mutool", "info", input}, {"qpdf", "--check", input}, {"pdfinfo", input}}) {
            const Run run = Spawn(tool, limit);
            Print(tool[0].c_str(), run, 0, run.timedOut ? "stopped at the limit" : "exit " + std::to_string(run.exitCode));
        }
    }
    fs::remove_all(root);
    return 0;
}
