// The engine's reading of its input files against libqpdf's own reading of
// the same bytes from memory: along a long random walk of seeks (to offsets
// near the largest too), reads of every length, skipped line ends, lines and
// characters put back, both give the same bytes, positions, offsets and
// refusals, in the small windows of opening a document and then in those of
// a save, in a file large enough to be read a window at a time and in one
// small enough to be read whole.
#include "FileInput.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <limits>
#include <qpdf/BufferInputSource.hh>
#include <random>
#include <stdexcept>

namespace {

// Lines of any length ending in runs of \r and \n, with a run of line ends
// before, on or across every edge of a page, where windows begin and end.
std::string LinesOf(size_t size, std::mt19937& random)
{
    std::string bytes;
    bytes.reserve(size);
    std::uniform_int_distribution<int> lineLength(0, 700);
    std::uniform_int_distribution<int> eolLength(1, 4);
    std::bernoulli_distribution carriageReturn(0.5);
    while (bytes.size() < size) {
        bytes.append(static_cast<size_t>(lineLength(random)), 'a' + static_cast<char>(bytes.size() % 26));
        for (int i = eolLength(random); i > 0; --i)
            bytes.push_back(carriageReturn(random) ? '\r' : '\n');
    }
    bytes.resize(size);
    std::uniform_int_distribution<size_t> shift(0, 4);
    for (size_t edge = 4096; edge + 4 < size; edge += 4096) {
        const size_t start = edge - shift(random);
        for (size_t i = start, end = start + static_cast<size_t>(eolLength(random)); i < end; ++i)
            bytes[i] = carriageReturn(random) ? '\r' : '\n';
    }
    return bytes;
}

// Runs the same seek on both; both refuse it alike or neither does.
void CompareSeeks(InputSource& ours, InputSource& theirs, qpdf_offset_t offset, int whence)
{
    auto refusal = [&](InputSource& source) -> std::string {
        try {
            source.seek(offset, whence);
            return "none";
        } catch (const std::range_error&) {
            return "range_error";
        } catch (const std::exception& e) {
            return std::string("other: ") + e.what();
        }
    };
    ASSERT_EQ(refusal(ours), refusal(theirs)) << "seek " << offset << " from " << whence;
}

void CompareWalks(InputSource& ours, InputSource& theirs, qpdf_offset_t size, std::mt19937& random, int steps)
{
    constexpr qpdf_offset_t kLargest = std::numeric_limits<qpdf_offset_t>::max();
    const size_t readLengths[] = {0, 1, 2, 10, 128, 4096, 10240, 300000, 3 * 1024 * 1024};
    std::uniform_int_distribution<int> step(0, 10);
    std::uniform_int_distribution<qpdf_offset_t> nearLargest(kLargest - 1000, kLargest);
    std::uniform_int_distribution<qpdf_offset_t> anywhere(0, size + 100);
    std::uniform_int_distribution<qpdf_offset_t> page(0, size / 4096 + 1);
    std::uniform_int_distribution<int> near(-3, 3);
    std::uniform_int_distribution<size_t> lengthIndex(0, std::size(readLengths) - 1);
    for (int i = 0; i < steps; ++i) {
        const int kind = step(random);
        SCOPED_TRACE("step " + std::to_string(i) + ", kind " + std::to_string(kind) + ", at "
                     + std::to_string(theirs.tell()));
        switch (kind) {
        case 0: {
            const qpdf_offset_t target = anywhere(random);
            ours.seek(target, SEEK_SET);
            theirs.seek(target, SEEK_SET);
            break;
        }
        case 1: { // close to the edges of pages, where windows begin and end
            const qpdf_offset_t target = std::max<qpdf_offset_t>(0, page(random) * 4096 + near(random));
            ours.seek(target, SEEK_SET);
            theirs.seek(target, SEEK_SET);
            break;
        }
        case 2: {
            const qpdf_offset_t back = std::min<qpdf_offset_t>(theirs.tell(), 5000);
            ours.seek(-back, SEEK_CUR);
            theirs.seek(-back, SEEK_CUR);
            break;
        }
        case 3: {
            const qpdf_offset_t back = std::uniform_int_distribution<qpdf_offset_t>(0, std::min<qpdf_offset_t>(size, 2000))(random);
            ours.seek(-back, SEEK_END);
            theirs.seek(-back, SEEK_END);
            break;
        }
        case 4:
        case 5: {
            const size_t length = readLengths[lengthIndex(random)];
            std::string a(length, '\0');
            std::string b(length, '\0');
            const size_t gotA = ours.read(a.data(), length);
            const size_t gotB = theirs.read(b.data(), length);
            ASSERT_EQ(gotA, gotB);
            ASSERT_TRUE(a.compare(0, gotA, b, 0, gotB) == 0);
            ASSERT_EQ(ours.getLastOffset(), theirs.getLastOffset());
            break;
        }
        case 6:
        case 7:
            ASSERT_EQ(ours.findAndSkipNextEOL(), theirs.findAndSkipNextEOL());
            ASSERT_EQ(ours.getLastOffset(), theirs.getLastOffset());
            break;
        case 8: // libqpdf's own line reading throws past the end, wherever it reads
            if (theirs.tell() <= size)
                ASSERT_EQ(ours.readLine(200), theirs.readLine(200));
            break;
        case 9: { // a stream's /Length read from the file can be anything
            const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
            ASSERT_NO_FATAL_FAILURE(
                CompareSeeks(ours, theirs, nearLargest(random), whence[std::uniform_int_distribution<int>(0, 2)(random)]));
            break;
        }
        default:
            ours.unreadCh('?');
            theirs.unreadCh('?');
            break;
        }
        ASSERT_EQ(ours.tell(), theirs.tell());
    }
}

} // namespace

TEST(FileInput, ReadsAsLibqpdfReadsTheSameBytesFromMemory)
{
    const struct
    {
        const char* name;
        size_t size;
    } cases[] = {{"read a window at a time", 9 * 1024 * 1024 + 12345}, {"read whole", 300 * 1024}, {"empty", 0}};
    std::mt19937 random(20261212);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = LinesOf(c.size, random);
        const QString path = SandboxPath(QStringLiteral("lines.bin"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
        file.close();

        FileInput ours(QFile::encodeName(path).toStdString());
        BufferInputSource theirs("memory", bytes);
        const auto size = static_cast<qpdf_offset_t>(bytes.size());
        {
            SCOPED_TRACE("opening");
            CompareWalks(ours, theirs, size, random, 20000);
        }
        SCOPED_TRACE("saving");
        ours.ExpectWholeRead();
        CompareWalks(ours, theirs, size, random, 20000);
    }
}
