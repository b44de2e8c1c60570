// Small crafted files that cost a careless reader seconds, hours or
// gigabytes: page trees that repeat or loop through direct nodes, predictor
// rows sized from absurd parameters, streams that inflate a thousandfold
// twice over, an XMP packet of white space. Each engine call runs in a
// process of its own under a time limit and an address-space cap (the
// analysis; then the load, the information, the encryption and the save, as
// a batch does), beside `mutool info`, `qpdf --check` and `pdfinfo` on the
// same file.
//
//   bench_hostile [seconds-limit] [case-name-part]
//
// Prints each case's wall time and peak memory (for the engine, above the
// footprint of a process that analysed a plain one-page file; for the tools,
// all of it), and the engine's result: its error code, or the output's size. The files are made under TMPDIR.
#include "ScratchFolder.h"
#include "VarneloEngine.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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

// Bytes through one Flate layer per count, made a piece at a time so that a
// gibibyte of padding never sits in memory.
std::string Deflated(const std::function<void(Pipeline&)>& produce, int layers)
{
    Pl_Buffer buffer("deflated");
    std::vector<std::unique_ptr<Pl_Flate>> flates;
    Pipeline* next = &buffer;
    for (int i = 0; i < layers; ++i) {
        flates.push_back(std::make_unique<Pl_Flate>("layer", next, Pl_Flate::a_deflate));
        next = flates.back().get();
    }
    produce(*next);
    next->finish();
    std::unique_ptr<Buffer> data(buffer.getBuffer());
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// text, then count copies of fill.
std::function<void(Pipeline&)> TextThenFill(const std::string& text, size_t count, char fill,
                                            const std::string& tail = {})
{
    return [=](Pipeline& out) {
        out.writeString(text);
        const std::string chunk(1 << 20, fill);
        for (size_t left = count; left > 0;) {
            const size_t n = std::min(left, chunk.size());
            out.write(reinterpret_cast<const unsigned char*>(chunk.data()), n);
            left -= n;
        }
        out.writeString(tail);
    };
}

std::string FilterArray(int layers)
{
    std::string filters;
    for (int i = 0; i < layers; ++i)
        filters += " /FlateDecode";
    return "[" + filters + " ]";
}

// A PDF written object by object, with its cross-reference section made
// from the offsets it recorded.
class RawPdf
{
public:
    RawPdf() : m_bytes("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n") {}

    void Object(int number, const std::string& body)
    {
        m_offsets[number] = m_bytes.size();
        m_bytes += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }

    // dictionary: the stream's keys without /Length and without the brackets.
    void Stream(int number, const std::string& dictionary, const std::string& data)
    {
        Object(number, "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data
                           + "\nendstream");
    }

    size_t OffsetOf(int number) const { return m_offsets.at(number); }
    size_t Size() const { return m_bytes.size(); }

    std::string WithTable(const std::string& trailer) const
    {
        std::string bytes = m_bytes;
        const size_t start = bytes.size();
        const int size = m_offsets.rbegin()->first + 1;
        bytes += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
        for (int number = 1; number < size; ++number) {
            char line[32];
            const auto found = m_offsets.find(number);
            std::snprintf(line, sizeof line, "%010zu 00000 %c \n", found == m_offsets.end() ? 0 : found->second,
                          found == m_offsets.end() ? 'f' : 'n');
            bytes += line;
        }
        return bytes + "trailer\n<< /Size " + std::to_string(size) + " " + trailer + " >>\nstartxref\n"
            + std::to_string(start) + "\n%%EOF\n";
    }

    // Ends the file at the cross-reference stream that object number holds.
    std::string EndingAt(int number) const
    {
        return m_bytes + "startxref\n" + std::to_string(m_offsets.at(number)) + "\n%%EOF\n";
    }

private:
    std::string m_bytes;
    std::map<int, size_t> m_offsets;
};

const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
const std::string kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";

void AddOnePage(RawPdf& pdf)
{
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, kPage);
}

// A cross-reference stream entry: type, field 2 in four bytes, field 3 in two.
std::string XrefEntry(int type, size_t field2, int field3)
{
    std::string entry(1, static_cast<char>(type));
    for (int shift = 24; shift >= 0; shift -= 8)
        entry += static_cast<char>((field2 >> shift) & 0xFF);
    entry += static_cast<char>((field3 >> 8) & 0xFF);
    entry += static_cast<char>(field3 & 0xFF);
    return entry;
}

// One page, then cross-reference streams with the given filter and
// parameters, the later ones pointing at the earlier through /Prev.
std::string XrefStreamFile(const std::string& filter, const std::string& parameters, int chain,
                           const std::string& data)
{
    RawPdf pdf;
    AddOnePage(pdf);
    std::string previous;
    for (int i = 0; i < chain; ++i) {
        const int number = 4 + i;
        pdf.Stream(number,
                   "/Type /XRef /Size " + std::to_string(number + 1) + " /W [1 4 2] /Root 1 0 R /Filter " + filter
                       + " /DecodeParms " + parameters + previous,
                   data);
        previous = " /Prev " + std::to_string(pdf.OffsetOf(number));
    }
    return pdf.EndingAt(3 + chain);
}

// The catalog lives in object stream 4, whose filter and parameters are
// given; object 5 is a plain cross-reference stream that finds it there.
std::string ObjectStreamFile(const std::string& dictionary, const std::string& data)
{
    RawPdf pdf;
    pdf.Object(2, kPages);
    pdf.Object(3, kPage);
    pdf.Stream(4, "/Type /ObjStm " + dictionary, data);
    std::string entries = XrefEntry(0, 0, 65535) + XrefEntry(2, 4, 0) + XrefEntry(1, pdf.OffsetOf(2), 0)
        + XrefEntry(1, pdf.OffsetOf(3), 0) + XrefEntry(1, pdf.OffsetOf(4), 0) + XrefEntry(1, pdf.Size(), 0);
    pdf.Stream(5, "/Type /XRef /Size 6 /W [1 4 2] /Root 1 0 R", entries);
    return pdf.EndingAt(5);
}

std::string CatalogInObjectStream(size_t padding, int layers)
{
    const std::string head = "1 0 ";
    const std::string data = Deflated(TextThenFill(head + kCatalog, padding, ' '), layers);
    return ObjectStreamFile("/N 1 /First " + std::to_string(head.size()) + " /Filter " + FilterArray(layers), data);
}

std::string CatalogWithPredictor(const std::string& parameters)
{
    const std::string head = "1 0 ";
    const std::string data = Deflated(TextThenFill(head + kCatalog, 0, ' '), 1);
    return ObjectStreamFile("/N 1 /First " + std::to_string(head.size())
                                + " /Filter /FlateDecode /DecodeParms " + parameters,
                            data);
}

std::string XmpPacketFile(size_t whiteSpace)
{
    const std::string head =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"/></rdf:RDF>";
    const std::string tail = "</x:xmpmeta><?xpacket end=\"w\"?>";
    RawPdf pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>");
    pdf.Object(2, kPages);
    pdf.Object(3, kPage);
    pdf.Stream(4, "/Type /Metadata /Subtype /XML /Filter " + FilterArray(2),
               Deflated(TextThenFill(head, whiteSpace, ' ', tail), 2));
    return pdf.WithTable("/Root 1 0 R");
}

// The object stream of one page's file claims far more objects than it holds.
std::string ObjectStreamClaimingObjects(long long count)
{
    const std::string head = "1 0 ";
    return ObjectStreamFile("/N " + std::to_string(count) + " /First " + std::to_string(head.size()), head + kCatalog);
}

// Page trees, made with libqpdf and written with compressed object streams.
std::string WrittenByQpdf(QPDF& pdf)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.setStaticID(true);
    writer.write();
    std::unique_ptr<Buffer> data(writer.getBuffer());
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

QPDFObjectHandle NewPage(QPDF& pdf)
{
    return pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>"));
}

// The root lists one page, then itself count times.
std::string RootListedAgain(int count)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    std::vector<QPDFObjectHandle> kids{NewPage(pdf)};
    kids.insert(kids.end(), static_cast<size_t>(count), root);
    root.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
    return WrittenByQpdf(pdf);
}

// The root's /Kids is an indirect array whose first item is a direct node
// whose /Kids is that same array.
std::string LoopThroughDirectNode()
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    QPDFObjectHandle kids = pdf.makeIndirectObject(QPDFObjectHandle::newArray());
    QPDFObjectHandle direct = QPDFObjectHandle::parse("<< /Type /Pages /Count 1 >>");
    direct.replaceKey("/Kids", kids);
    kids.appendItem(direct);
    kids.appendItem(NewPage(pdf));
    root.replaceKey("/Kids", kids);
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
    return WrittenByQpdf(pdf);
}

// levels indirect /Kids arrays, each with two direct nodes whose /Kids is
// the next array; the last lists one page: 2^levels paths to it.
std::string SharedDirectNodes(int levels)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle next = pdf.makeIndirectObject(QPDFObjectHandle::newArray({NewPage(pdf)}));
    for (int level = 0; level < levels; ++level) {
        QPDFObjectHandle array = pdf.makeIndirectObject(QPDFObjectHandle::newArray());
        for (int i = 0; i < 2; ++i) {
            QPDFObjectHandle node = QPDFObjectHandle::parse("<< /Type /Pages /Count 1 >>");
            node.replaceKey("/Kids", next);
            array.appendItem(node);
        }
        next = array;
    }
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    root.replaceKey("/Kids", next);
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
    return WrittenByQpdf(pdf);
}

struct Case
{
    std::string name;
    std::function<std::string()> make;
};

std::vector<Case> Cases()
{
    const std::string hugeColumns = "1353255926290448384";
    const std::string oneLine = std::string(7, '\0'); // a row of the PNG predictor's input
    const std::string xrefData = Deflated(TextThenFill(oneLine, 0, ' '), 1);
    return {
        {"plain", [] { return ObjectStreamClaimingObjects(1); }},
        {"tree: root listed again 200,000 times", [] { return RootListedAgain(200000); }},
        {"tree: loop through a direct node", [] { return LoopThroughDirectNode(); }},
        {"tree: 40 levels of shared direct nodes", [] { return SharedDirectNodes(40); }},
        {"xref stream: PNG predictor, huge /Columns",
         [=] { return XrefStreamFile("/FlateDecode", "<< /Predictor 12 /Columns " + hugeColumns + " >>", 1, xrefData); }},
        {"xref stream: the same, five chained by /Prev",
         [=] { return XrefStreamFile("/FlateDecode", "<< /Predictor 12 /Columns " + hugeColumns + " >>", 5, xrefData); }},
        {"xref stream: TIFF predictor, huge /Columns",
         [=] { return XrefStreamFile("/FlateDecode", "<< /Predictor 2 /Columns 2147483647 >>", 1, xrefData); }},
        {"xref stream: TIFF predictor, huge /Colors",
         [=] { return XrefStreamFile("/FlateDecode", "<< /Predictor 2 /Columns 1 /Colors 2147483647 >>", 1, xrefData); }},
        {"xref stream: LZW, PNG predictor, huge /Columns",
         [=] { return XrefStreamFile("/LZWDecode", "<< /Predictor 12 /Columns 2147483647 >>", 1, xrefData); }},
        {"xref stream: two Flate layers, 700 MB", [] { return XrefStreamFile(FilterArray(2), "null", 1, Deflated(TextThenFill("", 700u << 20, '\0'), 2)); }},
        {"object stream: catalog, PNG predictor, huge /Columns",
         [=] { return CatalogWithPredictor("<< /Predictor 12 /Columns " + hugeColumns + " >>"); }},
        {"object stream: catalog, TIFF predictor, huge /Colors",
         [] { return CatalogWithPredictor("<< /Predictor 2 /Columns 1 /Colors 2147483647 >>"); }},
        {"object stream: two Flate layers, 1 GiB", [] { return CatalogInObjectStream(1u << 30, 2); }},
        {"object stream: /N 2147483647", [] { return ObjectStreamClaimingObjects(2147483647); }},
        {"XMP: two Flate layers, 200 MB of white space", [] { return XmpPacketFile(200u << 20); }},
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
        {
            std::ofstream(input, std::ios::binary) << c.make();
        }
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
