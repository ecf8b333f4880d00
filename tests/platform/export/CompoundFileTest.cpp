#include "ReadBack.h"

#include "export/CompoundFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Streams around the sizes where the container's layout changes: below the mini-stream cut-off
// (padded), a whole number of sectors, and one large enough that the allocation table no longer
// fits the header's list and continues in DIFAT sectors.
TEST(CompoundFile, StreamReadsBackWhole)
{
    struct Case
    {
        const char *name;
        int size;
    };
    const Case cases[] = {
        {"tiny", 100},
        {"cut-off", 4096},
        {"sectors", 512 * 37},
        {"odd", 512 * 37 + 5},
        {"beyond the header's table", 8 * 1024 * 1024 + 333},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray stream(c.size, '\0');
        for (int i = 0; i < c.size; ++i)
            stream[i] = char((i * 7 + i / 512) & 0xFF);
        const QString file = dir.filePath("c.bin");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(erp::exporting::buildCompoundFile("Workbook", stream));
        out.close();

        const ReadBackStream back = readCompoundStream(file, "Workbook");
        EXPECT_TRUE(back.warnings.isEmpty()) << back.warnings.toStdString();
        ASSERT_EQ(std::max(c.size, 4096), back.bytes.size());
        EXPECT_TRUE(back.bytes.startsWith(stream));
        EXPECT_EQ(QByteArray(back.bytes.size() - c.size, '\0'), back.bytes.mid(c.size));
    }
}

} // namespace
