/*
 * Bounds what libqpdf's decoding of five filters may produce, through thread-local settings that a
 * DecodeScope sets and restores. When libqpdf asks a registered filter for its pipeline, Bounded
 * puts the document's budget and the filter's own limit between the decoder and the pipeline
 * libqpdf passed in, and adds the free-entries bypass while a file opens. A refusal, at a bound or
 * for a row too long, sets the budget's flag, which PdfDocument checks after each reading.
 * RegisterBoundedDecoders must run before any stream is decoded, and a decode draws on a budget
 * only inside a scope on its own thread.
 */
#include "StreamDecoders.h"

#include "DecodePipelines.h"
#include "FreeXrefEntries.h"
#include "OutputLimit.h"

#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_RunLength.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFStreamFilter.hh>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// While a file opens, each filter may decode 16 times the file's size, at least 512 KiB, so a 1
// MiB file lets each filter decode 16 MiB.
constexpr size_t kOpeningDecodeRatio = 16;
constexpr size_t kMinOpeningDecodeLimit = 512 << 10;
// For a 100,000-byte file, 96 times is 9,600,000 bytes: the budget takes the 64 MiB minimum, and
// each filter's limit takes the 9,600,000, which passes kMinFilterDecodeLimit.
constexpr size_t kDocumentDecodeRatio = 96;
constexpr size_t kMinDocumentDecodeBudget = 64 << 20;

// These are per thread and set only by DecodeScope; with no scope, no budget is drawn on and each
// filter stops at kMinFilterDecodeLimit.
thread_local DecodeBudget* t_budget = nullptr;
thread_local size_t t_filterLimit = kMinFilterDecodeLimit;
thread_local FreeXrefEntries* t_freeEntries = nullptr;

size_t Scaled(off_t fileSize, size_t ratio, size_t minimum)
{
    return std::max(minimum, ratio * static_cast<size_t>(std::max<off_t>(fileSize, 0)));
}

// A filter whose decoding pipelines live as long as it does, its output
// bounded by the scope in force when the pipelines were made.
class BoundedFilter : public QPDFStreamFilter
{
protected:
    Pipeline* Keep(std::unique_ptr<Pipeline> pipeline)
    {
        m_pipelines.push_back(std::move(pipeline));
        return m_pipelines.back().get();
    }

    // Built from libqpdf's pipeline outward, so decoded bytes pass the filter limit first, then
    // the budget. m_left is reset on each call, so each pipeline made starts with a whole filter
    // limit. The bypass is given both the bounded chain and the bare one.
    Pipeline* Bounded(Pipeline* next)
    {
        bool& exceeded = t_budget ? t_budget->exceeded : m_exceeded;
        Pipeline* limited = next;
        if (t_budget)
            limited = Keep(std::make_unique<OutputLimit>(limited, t_budget->left, exceeded));
        m_left = t_filterLimit;
        limited = Keep(std::make_unique<OutputLimit>(limited, m_left, exceeded));
        return t_freeEntries ? Keep(t_freeEntries->Bypass(limited, next)) : limited;
    }

    static void NoteRefusal()
    {
        if (t_budget)
            t_budget->exceeded = true;
    }

private:
    std::vector<std::unique_ptr<Pipeline>> m_pipelines;
    size_t m_left = 0;
    bool m_exceeded = false; // outside any scope no one asks
};

// libqpdf's reading of the decode parameters, key by key, so that every
// stream it decoded decodes here to the same bytes; only rows past
// kMaxRowBytes, and parameters its predictors throw on when they are made,
// are refused as well.
class FlateLzwFilter final : public BoundedFilter
{
public:
    explicit FlateLzwFilter(bool lzw)
        : m_lzw(lzw)
    {
    }

    // Returning false makes libqpdf take the stream as one it cannot decode. Unknown keys are
    // ignored; a known key that is not an integer refuses the stream, though the remaining keys
    // are still read.
    bool setDecodeParms(QPDFObjectHandle parms) override
    {
        if (parms.isNull())
            return true;
        bool filterable = true;
        for (const std::string& key : parms.getKeys()) {
            QPDFObjectHandle value = parms.getKey(key);
            const bool known = key == "/Predictor" || key == "/Columns" || key == "/Colors"
                || key == "/BitsPerComponent" || (m_lzw && key == "/EarlyChange");
            if (!known)
                continue;
            if (!value.isInteger()) {
                filterable = false;
                continue;
            }
            const int number = value.getIntValueAsInt();
            if (key == "/Predictor") {
                m_predictor = number;
                // 1 is no predictor, 2 is TIFF, and 10 to 15 are PNG; any other value refuses the
                // stream.
                filterable = filterable && (number == 1 || number == 2 || (number >= 10 && number <= 15));
            } else if (key == "/Columns") {
                m_columns = number;
            } else if (key == "/Colors") {
                m_colors = number;
            } else if (key == "/BitsPerComponent") {
                m_bitsPerComponent = number;
            } else {
                m_earlyChange = number == 1;
                filterable = filterable && (number == 0 || number == 1);
            }
        }
        // Only a row too long sets the budget's flag, because that is the one refusal of a stream
        // that libqpdf would decode.
        if (!filterable || !PredictorValid())
            return false;
        if (RowFits())
            return true;
        NoteRefusal();
        return false;
    }

    Pipeline* getDecodePipeline(Pipeline* next) override
    {
        // Bounded after the predictor, which completes a short last row with
        // zeros: the bounds count what the stream decodes to.
        next = Bounded(next);
        if (m_predictor >= 10)
            next = Keep(MakePngPredictorDecoder(next, m_columns, m_colors, m_bitsPerComponent));
        else if (m_predictor == 2)
            next = Keep(MakeTiffPredictorDecoder(next, m_columns, m_colors, m_bitsPerComponent));
        if (m_lzw)
            return Keep(MakeLzwDecoder(next, m_earlyChange));
        // Handed back as itself, so that libqpdf hears its warnings as before.
        return Keep(std::make_unique<Pl_Flate>("stream inflate", next, Pl_Flate::a_inflate));
    }

private:
    // The parameters libqpdf's predictors throw on when they are made.
    bool PredictorValid() const
    {
        if (m_predictor == 1)
            return true;
        if (m_columns < 1 || m_colors < 1)
            return false;
        const int bits = m_bitsPerComponent;
        if (m_predictor >= 10)
            return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
        return bits >= 1 && bits <= 64;
    }

    bool RowFits() const
    {
        if (m_predictor == 1)
            return true;
        // In two steps: columns x colors x bits can pass what 64 bits hold.
        const size_t bits = static_cast<size_t>(m_bitsPerComponent);
        // At 8 bits, columns times colors may reach 1,048,576; at 64 bits, 131,072. bits is at
        // least 1 here, since PredictorValid ran first.
        return static_cast<size_t>(m_columns) * static_cast<size_t>(m_colors) <= kMaxRowBytes * 8 / bits;
    }

    bool m_lzw;
    int m_predictor = 1;
    int m_columns = 0;
    int m_colors = 1;
    int m_bitsPerComponent = 8;
    bool m_earlyChange = true;
};

class RunLengthFilter final : public BoundedFilter
{
public:
    Pipeline* getDecodePipeline(Pipeline* next) override
    {
        return Keep(std::make_unique<Pl_RunLength>("run length decode", Bounded(next), Pl_RunLength::a_decode));
    }

    // libqpdf then decodes this stream only at decode level qpdf_dl_specialized or above.
    bool isSpecializedCompression() override { return true; }
};

template <std::unique_ptr<Pipeline> (*Make)(Pipeline*)>
class AsciiFilter final : public BoundedFilter
{
public:
    Pipeline* getDecodePipeline(Pipeline* next) override { return Keep(Make(Bounded(next))); }
};

} // namespace

void RegisterBoundedDecoders()
{
    // A function-local static is initialized once even when threads race, so the filters are
    // registered only once. Each registration replaces libqpdf's filter of that name, and each
    // factory call makes a new filter with its own pipelines and limit.
    static const bool registered = [] {
        QPDF::registerStreamFilter("/FlateDecode", [] { return std::make_shared<FlateLzwFilter>(false); });
        QPDF::registerStreamFilter("/LZWDecode", [] { return std::make_shared<FlateLzwFilter>(true); });
        QPDF::registerStreamFilter("/RunLengthDecode", [] { return std::make_shared<RunLengthFilter>(); });
        QPDF::registerStreamFilter("/ASCIIHexDecode",
                                   [] { return std::make_shared<AsciiFilter<MakeAsciiHexDecoder>>(); });
        QPDF::registerStreamFilter("/ASCII85Decode",
                                   [] { return std::make_shared<AsciiFilter<MakeAscii85Decoder>>(); });
        return true;
    }();
    (void)registered;
}

DecodeBudget DocumentDecodeBudget(off_t fileSize)
{
    return {Scaled(fileSize, kDocumentDecodeRatio, kMinDocumentDecodeBudget),
            Scaled(fileSize, kDocumentDecodeRatio, kMinFilterDecodeLimit)};
}

size_t OpeningDecodeLimit(off_t fileSize)
{
    return Scaled(fileSize, kOpeningDecodeRatio, kMinOpeningDecodeLimit);
}

DecodeScope::DecodeScope(DecodeBudget& budget)
    : DecodeScope(budget, budget.filterLimit)
{
}

// Saves the thread's current settings so scopes nest: an inner scope's bounds hold until it ends,
// and then the outer ones return.
DecodeScope::DecodeScope(DecodeBudget& budget, size_t filterLimit, FreeXrefEntries* freeEntries)
    : m_previousBudget(t_budget)
    , m_previousLimit(t_filterLimit)
    , m_previousFreeEntries(t_freeEntries)
{
    t_budget = &budget;
    t_filterLimit = filterLimit;
    t_freeEntries = freeEntries;
}

// Restores the saved settings rather than clearing them, so scopes must end on their own thread in
// reverse order, as automatic objects do.
DecodeScope::~DecodeScope()
{
    t_budget = m_previousBudget;
    t_filterLimit = m_previousLimit;
    t_freeEntries = m_previousFreeEntries;
}
