#include "tablewriter/streamingappend.h"

#include <gtest/gtest.h>

#include <string>

// Pieces of every length up to three lines, one after the other, so that the
// bytes that wait for a whole 16 meet every offset: after the flush the buffer
// holds exactly what was appended, and its size counts the waiting bytes.
TEST(StreamingAppend, HoldsWhatWasAppendedAfterTheFlush)
{
    for (const size_t start : {0, 1, 15, 16, 17})
    {
        TextBuffer out;
        StreamingAppend streaming;
        std::string expected;
        const auto add = [&](size_t n) {
            std::string piece;
            for (size_t i = 0; i < n; ++i)
                piece += char('a' + (expected.size() + i) % 26);
            const std::string slack(StreamingAppend::slack, '#');
            streaming.append(out, (piece + slack).data(), piece.size());
            expected += piece;
            ASSERT_EQ(out.size(), expected.size());
        };
        add(start);
        for (size_t n = 0; n <= 48; ++n)
            add(n);
        add(100000); // the buffer grows while bytes wait
        streaming.flush(out);
        ASSERT_EQ(std::string(out.data(), out.size()), expected) << start;
    }
}
