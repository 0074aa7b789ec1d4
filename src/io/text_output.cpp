#include "io/text_output.h"

#include "base/parallel_pieces.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr size_t kBlockSize = 1 << 16;

} // namespace

char* FormatGeneralNumber(char* out, double v)
{
    // %g keeps six significant digits and drops trailing zeros: a value
    // below 10^6 that is a multiple of 1/8 (at most three decimals) and has
    // at most six significant digits is printed exactly, so its digits can
    // be written as they are. Everything else (NaN and infinities included)
    // goes to snprintf.
    const double a = std::fabs(v);
    if (a < 1e6) {
        const double eighths = a * 8.0;
        const uint64_t e = uint64_t(eighths);
        if (double(e) == eighths) {
            const uint64_t whole = e >> 3;
            const unsigned frac = unsigned(e & 7) * 125; // thousandths
            const int fracDigits = frac == 0 ? 0 : frac % 100 == 0 ? 1 : frac % 10 == 0 ? 2 : 3;
            // Room for the whole part within six significant digits.
            static const uint64_t kWholeLimit[4] = {1000000, 100000, 10000, 1000};
            if (whole < kWholeLimit[fracDigits]) {
                char* p = out;
                if (std::signbit(v))
                    *p++ = '-';
                p = std::to_chars(p, out + kGeneralNumberMax, whole).ptr;
                if (fracDigits > 0) {
                    *p++ = '.';
                    const char digits[3] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10)};
                    for (int i = 0; i < fracDigits; ++i)
                        *p++ = digits[i];
                }
                return p;
            }
        }
    }
    const int n = std::snprintf(out, kGeneralNumberMax, "%g", v);
    return out + (n > 0 ? std::min(n, kGeneralNumberMax - 1) : 0);
}

QD_TextOutput::QD_TextOutput(FILE* file) : m_file(file), m_ok(file != nullptr)
{
    m_buffer.resize(kBlockSize);
}

QD_TextOutput::QD_TextOutput() : m_file(nullptr), m_ok(true), m_memory(true)
{
    m_buffer.resize(kBlockSize);
}

QD_TextOutput::~QD_TextOutput()
{
    Flush();
}

void QD_TextOutput::Flush()
{
    if (m_memory)
        return;
    if (m_ok && m_used > 0 && std::fwrite(m_buffer.data(), 1, m_used, m_file) != m_used)
        m_ok = false;
    if (m_ok && std::ferror(m_file))
        m_ok = false;
    m_used = 0;
}

bool QD_TextOutput::Finish()
{
    Flush();
    if (m_ok && std::fflush(m_file) != 0)
        m_ok = false;
    return m_ok;
}

char* QD_TextOutput::Grow(size_t n)
{
    if (!m_ok)
        return nullptr;
    if (m_buffer.size() - m_used < n) {
        if (m_memory) {
            m_buffer.resize(std::max(2 * m_buffer.size(), m_used + n));
            return m_buffer.data() + m_used;
        }
        Flush();
        if (!m_ok)
            return nullptr;
        if (m_buffer.size() < n)
            m_buffer.resize(n);
    }
    return m_buffer.data() + m_used;
}

bool QD_TextOutput::Print(const char* format, ...)
{
    if (!m_ok)
        return false;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        m_ok = false;
        return false;
    }
    if (char* p = Reserve(size_t(n) + 1)) {
        std::vsnprintf(p, size_t(n) + 1, format, again);
        m_used += size_t(n);
    }
    va_end(again);
    return m_ok;
}

void QD_TextOutput::WriteThrough(std::string_view text)
{
    if (m_memory || text.size() < kBlockSize) {
        Text(text);
        return;
    }
    Flush();
    if (m_ok && std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
        m_ok = false;
}

bool QD_TextOutput::WriteParts(size_t count, const PartFormat& format, size_t partsOf)
{
    partsOf = std::max<size_t>(partsOf, 1);
    const size_t parts = (count + partsOf - 1) / partsOf;
    const size_t threads = PieceWorkers(parts);
    if (threads < 2) {
        format(*this, 0, count);
        return m_ok;
    }
    // Part i is formatted into slot i mod window once every part before
    // i - window has been written, so that the parts held stay few.
    const size_t window = 2 * threads;
    // Each slot on cache lines of its own: the formatters update their
    // output's length with every piece of text.
    struct alignas(64) Slot {
        QD_TextOutput text;
    };
    std::vector<std::unique_ptr<Slot>> slots(window);
    for (auto& slot : slots)
        slot = std::make_unique<Slot>();
    std::vector<char> ready(window, 0);
    std::mutex mutex;
    // The writer waits for its next part, the formatters for room.
    std::condition_variable partDone, roomMade;
    size_t next = 0, written = 0;
    bool stop = false;
    auto work = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            roomMade.wait(lock, [&] { return stop || next >= parts || next < written + window; });
            if (stop || next >= parts)
                return;
            const size_t part = next++;
            lock.unlock();
            QD_TextOutput& text = slots[part % window]->text;
            text.m_used = 0;
            format(text, part * partsOf, std::min(count, (part + 1) * partsOf));
            lock.lock();
            ready[part % window] = 1;
            partDone.notify_one();
        }
    };
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (workers.empty()) {
        format(*this, 0, count);
        return m_ok;
    }
    for (size_t part = 0; part < parts && m_ok; ++part) {
        std::unique_lock<std::mutex> lock(mutex);
        partDone.wait(lock, [&] { return ready[part % window] != 0; });
        lock.unlock();
        WriteThrough(slots[part % window]->text.Held());
        lock.lock();
        ready[part % window] = 0;
        written = part + 1;
        roomMade.notify_one();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    roomMade.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    return m_ok;
}
