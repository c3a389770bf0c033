/*
 * Tests three parts of the host that actions and sinks build on: the buffer that holds a row's
 * cells, the storing of file paths relative to a graph's folder, and the stamp that tells whether
 * a row's layout may have changed. Each test uses the objects directly, without a run or a file.
 * What they pin down is when memory is reused, which paths are shortened, and which calls alter
 * the stamp.
 */
#include "host/globalparameters.h"
#include "host/onerow.h"
#include "host/rowbuffer.h"

#include <gtest/gtest.h>

TEST(RowBuffer, ResetKeepsMemoryDeepResetGivesItBack)
{
    RowBuffer arena(1000);
    char* first = arena.alloc(600);
    // A row's cells, read back as soon as written, never run across a page boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 4096, 0u);
    arena.alloc(600); // a second chunk
    char* big = arena.alloc(5000); // larger than a chunk: a chunk of its own
    ASSERT_NE(big, nullptr);
    const qint64 reserved = arena.bytesReserved();
    // The three requests add up to 600 + 600 + 5000 = 6200 bytes.
    EXPECT_GE(reserved, 6200);
    arena.reset();
    EXPECT_EQ(arena.alloc(600), first) << "reset reuses the first chunk";
    arena.alloc(600);
    arena.alloc(5000);
    EXPECT_EQ(arena.bytesReserved(), reserved) << "a row of the same size needs no new chunk";
    // Everything is given back, yet the buffer must stay usable, as the next request shows.
    arena.deepReset(0);
    EXPECT_EQ(arena.bytesReserved(), 0);
    EXPECT_NE(arena.alloc(10), nullptr);
}

TEST(GlobalParameters, PathsUnderTheGraphFolderAreStoredRelative)
{
    const GlobalParameters parameters(QStringLiteral("/data/graphs"));
    struct Case
    {
        const char* path;
        const char* stored;
    };
    // The folder must match as a whole name: graphsX only shares its first letters and stays
    // absolute.
    const Case cases[] = {
        {"/data/graphs/sales.yxdb", "sales.yxdb"},
        {"/data/graphs/in/sales.yxdb", "in/sales.yxdb"},
        {"/data/graphsX/sales.yxdb", "/data/graphsX/sales.yxdb"},
        {"/elsewhere/sales.yxdb", "/elsewhere/sales.yxdb"},
        {"relative.yxdb", "relative.yxdb"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const QString stored = parameters.contractFile(QString::fromLatin1(c.path));
        EXPECT_EQ(stored, QString::fromLatin1(c.stored));
        // Only absolute paths make the round trip, since expanding a relative one puts it under
        // the graph folder.
        if (c.path[0] == '/')
        {
            EXPECT_EQ(parameters.expandFile(stored), QString::fromLatin1(c.path));
        }
    }
    EXPECT_EQ(GlobalParameters().contractFile(QStringLiteral("/a/b")), QStringLiteral("/a/b"));
    EXPECT_EQ(GlobalParameters().expandFile(QStringLiteral("b")), QStringLiteral("b"));
}

// What a sink relies on to skip comparing the types of every row.
TEST(OneRow, LayoutStampChangesWithTheCountOrATypeAndOnlyThen)
{
    OneRow row, other;
    // Two fresh rows already differ, so a stamp also tells rows apart and not only the states of
    // one row.
    EXPECT_NE(row.layoutStamp(), other.layoutStamp());
    const auto changes = [&row](const auto& change) {
        const quint64 before = row.layoutStamp();
        change();
        return row.layoutStamp() != before;
    };
    EXPECT_TRUE(changes([&] { row.setNumberOfColumns(2); }));
    EXPECT_TRUE(changes([&] { row.setMetaType(1, MetaInfo(MetaTypeKey, -1)); }));
    // Setting the same type again counts as a change: a new stamp does not prove a new layout, but
    // an equal one means the same layout.
    EXPECT_TRUE(changes([&] { row.setMetaType(1, MetaInfo(MetaTypeKey, -1)); })) << "set again";
    EXPECT_FALSE(changes([&] { row.setMetaType(2, MetaInfo(MetaTypeKey, -1)); })) << "no such column";
    EXPECT_FALSE(changes([&] { row.setColName({QStringLiteral("a"), QStringLiteral("b")}); }));
    EXPECT_FALSE(changes([&] { row.cellAddresses[0] = nullptr; }));
    other.setNumberOfColumns(2);
    EXPECT_TRUE(changes([&] { row.copyFrom(&other); }));
    EXPECT_NE(row.layoutStamp(), other.layoutStamp()) << "a copy's types are its own to change";
}
