#include "export/CompoundFile.h"

#include "export/LittleEndian.h"

#include <algorithm>

namespace erp::exporting {

namespace {

constexpr int sectorSize = 512;
constexpr quint32 idsPerSector = sectorSize / 4;
constexpr quint32 headerDifatSlots = 109;
constexpr quint32 miniStreamCutoff = 4096;

constexpr quint32 freeSector = 0xFFFFFFFF;
constexpr quint32 endOfChain = 0xFFFFFFFE;
constexpr quint32 fatSector = 0xFFFFFFFD;
constexpr quint32 difatSector = 0xFFFFFFFC;
constexpr quint32 noStream = 0xFFFFFFFF;

quint32 ceilDiv(quint32 a, quint32 b)
{
    return (a + b - 1) / b;
}

void putDirectoryEntry(QByteArray &out,
                       const QString &name,
                       quint8 type,
                       quint32 child,
                       quint32 startSector,
                       quint32 size)
{
    const int start = out.size();
    for (QChar ch : name)
        put16(out, ch.unicode());
    put16(out, 0);
    out.append(64 - (out.size() - start), '\0');
    put16(out, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
    put8(out, type);
    put8(out, 1); // black: a tree of one node is trivially balanced
    put32(out, noStream);
    put32(out, noStream);
    put32(out, child);
    out.append(16 + 4 + 8 + 8, '\0'); // class id, state bits, creation and modification times
    put32(out, startSector);
    put32(out, size);
    put32(out, 0);
}

} // namespace

QByteArray buildCompoundFile(const QString &streamName, const QByteArray &stream)
{
    const auto streamSize = std::max<quint32>(quint32(stream.size()), miniStreamCutoff);
    const quint32 streamSectors = ceilDiv(streamSize, sectorSize);
    const quint32 directorySector = streamSectors;

    // The allocation table covers its own sectors and those of the DIFAT, so size both together.
    quint32 fatCount = 1;
    quint32 difatCount = 0;
    for (;;) {
        const quint32 total = streamSectors + 1 + fatCount + difatCount;
        const quint32 needFat = ceilDiv(total, idsPerSector);
        const quint32 needDifat = needFat > headerDifatSlots
                                      ? ceilDiv(needFat - headerDifatSlots, idsPerSector - 1)
                                      : 0;
        if (needFat == fatCount && needDifat == difatCount)
            break;
        fatCount = needFat;
        difatCount = needDifat;
    }
    const quint32 firstFat = directorySector + 1;
    const quint32 firstDifat = firstFat + fatCount;

    QByteArray out;
    out.reserve(int(sectorSize * (1 + streamSectors + 1 + fatCount + difatCount)));

    // Header.
    out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.append(16, '\0');
    put16(out, 0x003E);
    put16(out, 0x0003);
    put16(out, 0xFFFE);
    put16(out, 9); // 512-byte sectors
    put16(out, 6); // 64-byte mini sectors
    out.append(6, '\0');
    put32(out, 0); // directory sectors (always 0 in version 3)
    put32(out, fatCount);
    put32(out, directorySector);
    put32(out, 0);
    put32(out, miniStreamCutoff);
    put32(out, endOfChain); // no mini allocation table
    put32(out, 0);
    put32(out, difatCount ? firstDifat : endOfChain);
    put32(out, difatCount);
    for (quint32 i = 0; i < headerDifatSlots; ++i)
        put32(out, i < fatCount ? firstFat + i : freeSector);

    // The stream, padded to whole sectors.
    out.append(stream);
    out.append(int(streamSectors * sectorSize - quint32(stream.size())), '\0');

    // Directory: the root storage and the stream, then unused entries.
    putDirectoryEntry(out, QStringLiteral("Root Entry"), 5, 1, endOfChain, 0);
    putDirectoryEntry(out, streamName, 2, noStream, 0, streamSize);
    putDirectoryEntry(out, QString(), 0, noStream, 0, 0);
    putDirectoryEntry(out, QString(), 0, noStream, 0, 0);

    // Allocation table.
    const quint32 fatEntries = fatCount * idsPerSector;
    for (quint32 s = 0; s < fatEntries; ++s) {
        quint32 entry = freeSector;
        if (s < streamSectors)
            entry = s + 1 < streamSectors ? s + 1 : endOfChain;
        else if (s == directorySector)
            entry = endOfChain;
        else if (s >= firstFat && s < firstDifat)
            entry = fatSector;
        else if (s >= firstDifat && s < firstDifat + difatCount)
            entry = difatSector;
        put32(out, entry);
    }

    // DIFAT sectors: the FAT sector ids the header had no room for, chained by their last slot.
    for (quint32 d = 0; d < difatCount; ++d) {
        for (quint32 i = 0; i < idsPerSector - 1; ++i) {
            const quint32 fatIndex = headerDifatSlots + d * (idsPerSector - 1) + i;
            put32(out, fatIndex < fatCount ? firstFat + fatIndex : freeSector);
        }
        put32(out, d + 1 < difatCount ? firstDifat + d + 1 : endOfChain);
    }
    return out;
}

} // namespace erp::exporting
