#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstring>

namespace erp::exporting {

// Little-endian appenders for the binary file formats written here.

inline void put8(QByteArray &out, quint8 v)
{
    out.append(char(v));
}

inline void put16(QByteArray &out, quint16 v)
{
    char bytes[2];
    qToLittleEndian(v, bytes);
    out.append(bytes, 2);
}

inline void put32(QByteArray &out, quint32 v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    out.append(bytes, 4);
}

inline void putDouble(QByteArray &out, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    char bytes[8];
    qToLittleEndian(bits, bytes);
    out.append(bytes, 8);
}

/// Overwrites four bytes at pos (for offsets known only later).
inline void patch32(QByteArray &out, int pos, quint32 v)
{
    qToLittleEndian(v, out.data() + pos);
}

} // namespace erp::exporting
