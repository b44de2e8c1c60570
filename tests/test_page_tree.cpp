// Page trees that loop, nest deep or share a node, through indirect or
// direct objects: the engine counts and protects the pages that readers
// reach, and refuses a tree whose pages multiply beyond what it claims.
#include "CPDFEngine.h"
#include "EngineChecks.h"
#include "HostileFiles.h"
#include "TestSupport.h"

#include <QFile>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Pages 1 and 2 under one node that the root lists twice, with page 3 between:
// readers show pages 1, 2, 3, 1, 2.
void NodeListedTwice(const QString& path, long long rootCount = 5)
{
    PageTreeMaker maker;
    QPDFObjectHandle first = maker.Page();
    QPDFObjectHandle second = maker.Page();
    QPDFObjectHandle shared = maker.Node({first, second}, 2);
    QPDFObjectHandle third = maker.Page();
    maker.Write(path, maker.Node({shared, third, shared}, rootCount));
}

// Two pages; the inner /Pages node lists the root among its kids.
void Loop(const QString& path)
{
    PageTreeMaker maker;
    QPDFObjectHandle first = maker.Page();
    QPDFObjectHandle inner = maker.Node({maker.Page()}, 1);
    QPDFObjectHandle root = maker.Node({first, inner}, 2);
    inner.getKey("/Kids").appendItem(root);
    maker.Write(path, root);
}

// Each /Pages node holds the next one; the single page sits at the bottom.
void Nested(const QString& path, int depth)
{
    PageTreeMaker maker;
    QPDFObjectHandle node = maker.Node({maker.Page()}, 1);
    for (int level = 1; level < depth; ++level)
        node = maker.Node({node}, 1);
    maker.Write(path, node);
}

// Each of the levels lists the node below it twice: 2^levels pages of one page object.
void Doubling(const QString& path, int levels)
{
    PageTreeMaker maker;
    QPDFObjectHandle node = maker.Node({maker.Page()}, 1);
    for (int level = 1; level <= levels; ++level)
        node = maker.Node({node, node}, 1LL << level);
    maker.Write(path, node);
}

// Two nodes share one indirect /Kids array: page 1 and the first node, so
// the tree loops through either. Page 2 stands between them.
void SharedKidsListingANode(const QString& path)
{
    PageTreeMaker maker;
    QPDFObjectHandle kids = maker.Kids({maker.Page()});
    QPDFObjectHandle first = maker.NodeOver(kids, 1);
    kids.appendItem(first);
    maker.Write(path, maker.Node({first, maker.Page(), maker.NodeOver(kids, 1)}, 3));
}

QStringList PageNames(std::initializer_list<int> numbers)
{
    QStringList names;
    for (int n : numbers)
        names << QStringLiteral("Page %1").arg(n);
    return names;
}

// The text of every page that mutool reaches, in page order, each trimmed.
// mutool follows a /Pages node that is a direct object; poppler skips it.
QStringList MutoolPageTexts(const QString& path, const QString& userPassword = QString())
{
    const QString text = SandboxPath(QStringLiteral("mutool.txt"));
    QFile::remove(text);
    QStringList args{QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("txt"),
                     QStringLiteral("-o"), text};
    if (!userPassword.isEmpty())
        args << QStringLiteral("-p") << userPassword;
    args << path;
    if (const int exitCode = RunTool(QStringLiteral("mutool"), args); exitCode != 0)
        return {QStringLiteral("mutool failed with %1").arg(exitCode)};
    // Every page ends with a form feed.
    QStringList pages = QString::fromUtf8(ReadAll(text)).split(QLatin1Char('\f'));
    pages.removeLast();
    for (QString& page : pages)
        page = page.trimmed();
    return pages;
}

// A walk that never ends would take the machine's memory: the engine runs in
// a child process that may map this much more than it holds once the library
// is loaded, and that ends with this test program.
constexpr rlim_t kRoom = rlim_t{512} << 20;

void LimitAddressSpace()
{
    rlim_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = std::min(limit.rlim_max, pages * sysconf(_SC_PAGESIZE) + kRoom);
    setrlimit(RLIMIT_AS, &limit);
}

EngineRoads AnalyseAndProtect(const ProtectRequest& request)
{
    return ResultOfChild<EngineRoads>([&request] {
               const CPDFEngine loaded;
               LimitAddressSpace();
               return TakeEngineRoads(request);
           })
        .value_or(EngineRoads{});
}

} // namespace

TEST(PageTree, EveryPageThatReadersReachIsCountedAndProtected)
{
    using Reader = QStringList (*)(const QString&, const QString&);
    const struct
    {
        const char* name;
        std::function<void(const QString&)> make;
        QStringList pages;
        bool qpdfCanCheck;
        Reader read = PageTexts;
        bool readersFinishInput = true;
    } cases[] = {
        // qpdf --check takes a node listed twice for a loop, though it protects the file.
        {"node listed twice", [](const QString& path) { NodeListedTwice(path); }, PageNames({1, 2, 3, 1, 2}), false},
        {"loop", Loop, PageNames({1, 2}), true},
        {"1500 levels", [](const QString& path) { Nested(path, 1500); }, PageNames({1}), true},
        // qpdf --check walks the tree recursively and cannot go this deep itself.
        {"100000 levels", [](const QString& path) { Nested(path, 100000); }, PageNames({1}), false},
        {"root listed 200000 times after its page", [](const QString& path) { RootListedAfterItsPage(path, 200000); },
         PageNames({1}), true},
        // In the input poppler skips the direct node, and mutool runs out of memory.
        {"loop through a direct node", LoopThroughDirectNode, PageNames({1}), true, PageTexts, false},
        // The cut in the shared array holds for both nodes, as readers take it.
        {"shared /Kids listing a node over it", SharedKidsListingANode, PageNames({1, 2, 1}), false},
        // poppler skips direct nodes and their pages.
        {"two direct nodes over one /Kids, two levels", [](const QString& path) { DirectNodesSharingKids(path, 2); },
         PageNames({1, 1, 1, 1}), false, MutoolPageTexts},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = SandboxPath(QStringLiteral("tree.pdf"));
        const QString byQpdf = SandboxPath(QStringLiteral("by-qpdf.pdf"));
        const QString output = SandboxPath(QStringLiteral("out.pdf"));
        for (const QString& path : {input, byQpdf, output})
            QFile::remove(path);
        c.make(input);
        if (c.readersFinishInput)
            ASSERT_EQ(c.read(input, QString()), c.pages);
        // The qpdf command protects it, so we do too.
        ASSERT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("u"), QStringLiteral("o"),
                                                   QStringLiteral("256"), QStringLiteral("--"), input, byQpdf}),
                  0);

        ProtectRequest request{input, output};
        request.info[2] = QStringLiteral("Tree");
        const EngineRoads roads = AnalyseAndProtect(request);
        EXPECT_EQ(roads.analysis, 0);
        EXPECT_EQ(roads.pages, c.pages.size());
        ASSERT_EQ(roads.protection, 0);
        EXPECT_EQ(c.read(output, request.user), c.pages);
        const QString info = PdfInfo(output, request.user);
        EXPECT_EQ(PdfInfoField(info, QStringLiteral("Pages")), QString::number(c.pages.size())) << info.toStdString();
        EXPECT_EQ(PdfInfoField(info, QStringLiteral("Title")), QStringLiteral("Tree"));
        if (c.qpdfCanCheck) {
            QString check;
            EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=") + request.user, output}, &check), 0)
                << check.toStdString();
        }
    }
}

// A shared node can multiply pages past any reader's reach: one node listed
// twice at each of 60 levels is 2^60 pages, and so are two direct nodes over
// the /Kids of the level below. Such a tree is refused at once, at analysis
// and at save, and so is one with more pages than its root claims.
TEST(PageTree, TreeWithMorePagesThanItCanHoldIsRefusedAsDamaged)
{
    const struct
    {
        const char* name;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"60 levels of a node listed twice", [](const QString& path) { Doubling(path, 60); }},
        {"node listed twice, root counts 3 pages", [](const QString& path) { NodeListedTwice(path, 3); }},
        {"39 levels of two direct nodes over one /Kids", [](const QString& path) { DirectNodesSharingKids(path, 39); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = SandboxPath(QStringLiteral("tree.pdf"));
        const QString output = SandboxPath(QStringLiteral("out.pdf"));
        for (const QString& path : {input, output})
            QFile::remove(path);
        c.make(input);

        const EngineRoads roads = AnalyseAndProtect(ProtectRequest{input, output});
        EXPECT_EQ(roads.analysis, 409) << roads.pages << " pages";
        EXPECT_EQ(roads.protection, 409);
        EXPECT_FALSE(QFile::exists(output));
    }
}
