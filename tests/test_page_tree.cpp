// Page trees that loop, nest deep or share a node: the engine counts and
// protects the pages that readers reach, and refuses a tree whose pages
// multiply beyond what it claims.
#include "CPDFEngine.h"
#include "EngineChecks.h"
#include "TestSupport.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// A page tree made with libqpdf. The pages show "Page 1", "Page 2" and so on
// in the order they are made, so that a page lost or repeated shows in the
// text a reader gets.
class PageTreeMaker
{
public:
    PageTreeMaker()
    {
        m_pdf.emptyPDF();
        m_font = m_pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    }

    QPDFObjectHandle Page()
    {
        const std::string text = "BT /F1 24 Tf 72 720 Td (Page " + std::to_string(++m_pages) + ") Tj ET";
        QPDFObjectHandle page = m_pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>"));
        page.getKey("/Resources").getKey("/Font").replaceKey("/F1", m_font);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&m_pdf, text));
        return page;
    }

    // A /Pages node that lists the kids, in this order, and becomes their parent.
    QPDFObjectHandle Node(const std::vector<QPDFObjectHandle>& kids, long long count)
    {
        QPDFObjectHandle node = m_pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages >>"));
        node.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
        node.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
        for (QPDFObjectHandle kid : kids)
            kid.replaceKey("/Parent", node);
        return node;
    }

    void Write(const QString& path, QPDFObjectHandle root)
    {
        m_pdf.getRoot().replaceKey("/Pages", root);
        QPDFWriter writer(m_pdf, QFile::encodeName(path).constData());
        writer.setStaticID(true);
        writer.write();
    }

private:
    QPDF m_pdf;
    QPDFObjectHandle m_font;
    int m_pages = 0;
};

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

QStringList PageNames(std::initializer_list<int> numbers)
{
    QStringList names;
    for (int n : numbers)
        names << QStringLiteral("Page %1").arg(n);
    return names;
}

} // namespace

TEST(PageTree, EveryPageThatReadersReachIsCountedAndProtected)
{
    const struct
    {
        const char* name;
        std::function<void(const QString&)> make;
        QStringList pages;
        bool qpdfCanCheck;
    } cases[] = {
        // qpdf --check takes a node listed twice for a loop, though it protects the file.
        {"node listed twice", [](const QString& path) { NodeListedTwice(path); }, PageNames({1, 2, 3, 1, 2}), false},
        {"loop", Loop, PageNames({1, 2}), true},
        {"1500 levels", [](const QString& path) { Nested(path, 1500); }, PageNames({1}), true},
        // qpdf --check walks the tree recursively and cannot go this deep itself.
        {"100000 levels", [](const QString& path) { Nested(path, 100000); }, PageNames({1}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = SandboxPath(QStringLiteral("tree.pdf"));
        const QString byQpdf = SandboxPath(QStringLiteral("by-qpdf.pdf"));
        const QString output = SandboxPath(QStringLiteral("out.pdf"));
        for (const QString& path : {input, byQpdf, output})
            QFile::remove(path);
        c.make(input);
        ASSERT_EQ(PageTexts(input), c.pages);
        // The qpdf command protects it, so we do too.
        ASSERT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("u"), QStringLiteral("o"),
                                                   QStringLiteral("256"), QStringLiteral("--"), input, byQpdf}),
                  0);

        CPDFEngine engine;
        const int analysis = engine.AnalyseFile(input, QString());
        ASSERT_GT(analysis, 0) << engine.LastErrorCode();
        EXPECT_EQ(engine.GetAnalysisInfo(analysis, 9), PdfInfoField(PdfInfo(input), QStringLiteral("Pages")));
        ProtectRequest request{input, output};
        request.info[2] = QStringLiteral("Tree");
        ASSERT_EQ(Protect(engine, request), 0);
        EXPECT_EQ(PageTexts(output, request.user), c.pages);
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
// twice at each of 60 levels is 2^60 pages. Such a tree is refused at once,
// at analysis and at save, and so is one with more pages than its root claims.
TEST(PageTree, TreeWithMorePagesThanItCanHoldIsRefusedAsDamaged)
{
    const struct
    {
        const char* name;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"60 levels of a node listed twice", [](const QString& path) { Doubling(path, 60); }},
        {"node listed twice, root counts 3 pages", [](const QString& path) { NodeListedTwice(path, 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = SandboxPath(QStringLiteral("tree.pdf"));
        const QString output = SandboxPath(QStringLiteral("out.pdf"));
        for (const QString& path : {input, output})
            QFile::remove(path);
        c.make(input);

        CPDFEngine engine;
        EXPECT_EQ(engine.AnalyseFile(input, QString()), 0);
        EXPECT_EQ(engine.LastErrorCode(), 409);
        EXPECT_EQ(Protect(engine, ProtectRequest{input, output}), 409);
        EXPECT_FALSE(QFile::exists(output));
    }
}
