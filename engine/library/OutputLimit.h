// A pipeline that passes data on while a count of bytes left allows it, and
// from then on throws instead: a decode stops at its limit rather than
// after it. Several limits can draw on one count. libqpdf takes what a
// decoding pipeline throws as data it cannot decode, and goes on without
// it; stopped is set so that the caller can tell.
#pragma once

#include <qpdf/Pipeline.hh>

#include <cstddef>

class OutputLimit final : public Pipeline
{
public:
    // left and stopped must outlive the pipeline; each byte passed on takes
    // one from left, and stopped becomes true when the limit stops a decode.
    OutputLimit(Pipeline* next, size_t& left, bool& stopped);

    void write(const unsigned char* data, size_t length) override;
    // Throws as write does once the limit was passed: what came before it is incomplete.
    void finish() override;

private:
    size_t& m_left;
    bool& m_stopped;
    bool m_passed = false;
};
