/*
 * A write larger than what is left is refused whole, with none of it passed on, and every write
 * and finish after that refuses too.
 */
#include "OutputLimit.h"

#include <stdexcept>

namespace {

[[noreturn]] void Refuse()
{
    throw std::length_error("decoded data passes its limit");
}

} // namespace

OutputLimit::OutputLimit(Pipeline* next, size_t& left, bool& stopped)
    : Pipeline("output limit", next)
    , m_left(left)
    , m_stopped(stopped)
{
}

void OutputLimit::write(const unsigned char* data, size_t length)
{
    if (m_passed || length > m_left) {
        m_passed = true;
        m_stopped = true;
        Refuse();
    }
    // With 10 left, a write of 4 leaves 6, and a following write of 7 throws.
    m_left -= length;
    getNext()->write(data, length);
}

void OutputLimit::finish()
{
    if (m_passed)
        Refuse();
    getNext()->finish();
}
