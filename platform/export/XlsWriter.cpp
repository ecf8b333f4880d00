#include "export/CompoundFile.h"
#include "export/LittleEndian.h"
#include "export/Sheet.h"

#include <QHash>

#include <algorithm>

namespace erp::exporting {

namespace {

// BIFF8 record types.
enum : quint16 {
    recBof = 0x0809,
    recEof = 0x000A,
    recCodePage = 0x0042,
    recWindow1 = 0x003D,
    recFont = 0x0031,
    recXf = 0x00E0,
    recStyle = 0x0293,
    recBoundSheet = 0x0085,
    recSst = 0x00FC,
    recExtSst = 0x00FF,
    recContinue = 0x003C,
    recDimensions = 0x0200,
    recWindow2 = 0x023E,
    recNumber = 0x0203,
    recLabelSst = 0x00FD,
};

constexpr int maxRecordData = 8224;
constexpr quint16 defaultCellXf = 15; // the first cell format after the 15 style formats

void putRecord(QByteArray &out, quint16 type, const QByteArray &data)
{
    put16(out, type);
    put16(out, quint16(data.size()));
    out.append(data);
}

void putBof(QByteArray &out, quint16 substream)
{
    QByteArray data;
    put16(data, 0x0600); // BIFF8
    put16(data, substream);
    put16(data, 0x0DBB); // build and year of the writing application, as Excel 97 wrote them
    put16(data, 0x07CC);
    put32(data, 0);
    put32(data, 0x06);
    putRecord(out, recBof, data);
}

bool fitsOneByte(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

// Characters of a BIFF8 unicode string: one byte each (Latin-1, the "compressed" form) when
// every character fits, else UTF-16LE.
void putChars(QByteArray &out, const QString &text, int from, int count, bool wide)
{
    for (int i = from; i < from + count; ++i) {
        if (wide)
            put16(out, text[i].unicode());
        else
            put8(out, quint8(text[i].unicode()));
    }
}

// A short name as BIFF8 writes sheet and font names: one-byte length, flags, characters.
void putShortString(QByteArray &out, const QString &text)
{
    const bool wide = !fitsOneByte(text);
    put8(out, quint8(text.size()));
    put8(out, wide ? 1 : 0);
    putChars(out, text, 0, int(text.size()), wide);
}

void putGlobalsHead(QByteArray &out)
{
    putBof(out, 0x0005);

    QByteArray codePage;
    put16(codePage, 1200); // UTF-16
    putRecord(out, recCodePage, codePage);

    QByteArray window1;
    put16(window1, 0x0000);
    put16(window1, 0x0000);
    put16(window1, 0x4000);
    put16(window1, 0x2000);
    put16(window1, 0x0038); // horizontal and vertical scroll bars, sheet tabs
    put16(window1, 0);      // active sheet
    put16(window1, 0);      // first visible tab
    put16(window1, 1);      // selected sheets
    put16(window1, 0x0258); // tab bar width ratio
    putRecord(out, recWindow1, window1);

    // Excel expects at least five fonts (index 4 is never referenced); all are Arial 10.
    QByteArray font;
    put16(font, 200); // twips
    put16(font, 0);
    put16(font, 0x7FFF); // automatic colour
    put16(font, 400);    // normal weight
    put16(font, 0);
    put8(font, 0);
    put8(font, 0);
    put8(font, 0);
    put8(font, 0);
    putShortString(font, QStringLiteral("Arial"));
    for (int i = 0; i < 5; ++i)
        putRecord(out, recFont, font);

    // Fifteen style formats and one cell format, all on font 0 and the general number format.
    auto xf = [](bool style) {
        QByteArray data;
        put16(data, 0);                       // font
        put16(data, 0);                       // number format: General
        put16(data, style ? 0xFFF5 : 0x0001); // locked; style formats have no parent
        put8(data, 0x20);                     // bottom aligned
        put8(data, 0);
        put8(data, 0);
        put8(data, style ? 0xF4 : 0x00);
        put32(data, 0);
        put32(data, 0);
        put16(data, 0x20C0); // automatic pattern colours
        return data;
    };
    for (int i = 0; i < defaultCellXf; ++i)
        putRecord(out, recXf, xf(true));
    putRecord(out, recXf, xf(false));

    QByteArray style;
    put16(style, 0x8000); // built-in style on format 0
    put8(style, 0);       // "Normal"
    put8(style, 0xFF);
    putRecord(out, recStyle, style);
}

// The shared string table, split into CONTINUE records as BIFF8 requires, and the index that
// lets a reader find every eighth-or-so string without walking the table.
class SstWriter
{
public:
    SstWriter(QByteArray &out, quint32 total, const QStringList &strings)
        : m_out(out)
        , m_bucketSize(std::max<int>(8, int((strings.size() + 127) / 128)))
    {
        startRecord(recSst);
        put32(m_out, total);
        put32(m_out, quint32(strings.size()));
        for (int i = 0; i < strings.size(); ++i)
            putString(strings[i], i % m_bucketSize == 0);
        finishRecord();
    }

    void putExtSst()
    {
        QByteArray data;
        put16(data, quint16(m_bucketSize));
        for (const auto &[streamPos, recordOffset] : m_buckets) {
            put32(data, streamPos);
            put16(data, recordOffset);
            put16(data, 0);
        }
        putRecord(m_out, recExtSst, data);
    }

private:
    void startRecord(quint16 type)
    {
        m_recordStart = m_out.size();
        put16(m_out, type);
        put16(m_out, 0);
    }

    void finishRecord()
    {
        const int length = m_out.size() - m_recordStart - 4;
        m_out[m_recordStart + 2] = char(length & 0xFF);
        m_out[m_recordStart + 3] = char(length >> 8);
    }

    int room() const { return maxRecordData - (m_out.size() - m_recordStart - 4); }

    void continueRecord()
    {
        finishRecord();
        startRecord(recContinue);
    }

    void putString(const QString &text, bool indexed)
    {
        const bool wide = !fitsOneByte(text);
        const int charSize = wide ? 2 : 1;
        // The length and flags may not be split from the first character.
        if (room() < 3 + charSize)
            continueRecord();
        if (indexed)
            m_buckets.push_back({quint32(m_out.size()), quint16(m_out.size() - m_recordStart)});
        put16(m_out, quint16(text.size()));
        put8(m_out, wide ? 1 : 0);
        int done = 0;
        const int length = int(text.size());
        while (done < length) {
            const int count = std::min(length - done, room() / charSize);
            putChars(m_out, text, done, count, wide);
            done += count;
            if (done < length) {
                // A string that goes on in the next record repeats its flags byte there.
                continueRecord();
                put8(m_out, wide ? 1 : 0);
            }
        }
    }

    QByteArray &m_out;
    int m_bucketSize;
    int m_recordStart = 0;
    std::vector<std::pair<quint32, quint16>> m_buckets;
};

} // namespace

QByteArray buildXlsWorkbook(const Sheet &sheet)
{
    // Unique strings in first-use order; cells refer to them by index.
    QStringList strings;
    QHash<QString, quint32> stringIndex;
    quint32 stringCells = 0;
    for (const auto &row : sheet.rows) {
        for (const Cell &cell : row) {
            if (const QString *text = std::get_if<QString>(&cell)) {
                ++stringCells;
                if (!stringIndex.contains(*text)) {
                    stringIndex.insert(*text, quint32(strings.size()));
                    strings.append(*text);
                }
            }
        }
    }

    QByteArray out;
    putGlobalsHead(out);

    QByteArray boundSheet;
    put32(boundSheet, 0); // the worksheet's position, patched below
    put8(boundSheet, 0);  // visible
    put8(boundSheet, 0);  // worksheet
    putShortString(boundSheet, exportSheetName());
    const int sheetPositionAt = out.size() + 4;
    putRecord(out, recBoundSheet, boundSheet);

    SstWriter sst(out, stringCells, strings);
    sst.putExtSst();
    putRecord(out, recEof, {});

    patch32(out, sheetPositionAt, quint32(out.size()));
    putBof(out, 0x0010);

    QByteArray dimensions;
    const bool empty = sheet.rows.empty() || sheet.columnCount == 0;
    put32(dimensions, 0);
    put32(dimensions, empty ? 0 : quint32(sheet.rows.size()));
    put16(dimensions, 0);
    put16(dimensions, empty ? 0 : quint16(sheet.columnCount));
    put16(dimensions, 0);
    putRecord(out, recDimensions, dimensions);

    QByteArray window2;
    put16(window2, 0x06B6); // gridlines, headings, zeros, outline symbols, selected tab
    put16(window2, 0);
    put16(window2, 0);
    put16(window2, 0x40);
    put16(window2, 0);
    put16(window2, 0);
    put16(window2, 0);
    put32(window2, 0);
    putRecord(out, recWindow2, window2);

    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
            const Cell &cell = sheet.rows[r][c];
            if (std::holds_alternative<std::monostate>(cell))
                continue;
            QByteArray data;
            put16(data, quint16(r));
            put16(data, quint16(c));
            put16(data, defaultCellXf);
            if (const double *number = std::get_if<double>(&cell)) {
                putDouble(data, *number);
                putRecord(out, recNumber, data);
            } else {
                put32(data, stringIndex.value(std::get<QString>(cell)));
                putRecord(out, recLabelSst, data);
            }
        }
    }
    putRecord(out, recEof, {});

    return buildCompoundFile(QStringLiteral("Workbook"), out);
}

} // namespace erp::exporting
