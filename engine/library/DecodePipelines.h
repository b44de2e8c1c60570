// Decoding pipelines that behave as libqpdf 11's own, which it does not make
// part of its interface: they decode the same bytes to the same bytes and
// fail on the same data. Each writes what it decodes to next as it goes.
// The caller checks the parameters first (StreamDecoders.cpp); rows are
// allocated as the parameters say.
#pragma once

#include <qpdf/Pipeline.hh>

#include <cstddef>
#include <memory>

// /Predictor 10 to 15: rows of a filter-type byte and the row's bytes.
std::unique_ptr<Pipeline> MakePngPredictorDecoder(Pipeline* next, size_t columns, size_t colors,
                                                  size_t bitsPerComponent);
// /Predictor 2: each component of a pixel relative to the one before it in the row.
std::unique_ptr<Pipeline> MakeTiffPredictorDecoder(Pipeline* next, size_t columns, size_t colors,
                                                   size_t bitsPerComponent);
std::unique_ptr<Pipeline> MakeLzwDecoder(Pipeline* next, bool earlyChange);
std::unique_ptr<Pipeline> MakeAsciiHexDecoder(Pipeline* next);
std::unique_ptr<Pipeline> MakeAscii85Decoder(Pipeline* next);
