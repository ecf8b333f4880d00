#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Reading exported files back with tools outside our code: `unzip` for XLSX, the distribution's
// xlrd for XLS. Every cell comes back as a token: "" empty, "n:<number>" or "s:<text>".

using TokenGrid = std::vector<std::vector<std::string>>;

std::string numberToken(double value);
std::string textToken(const QString &text);

struct ReadBackSheet
{
    QString name;
    TokenGrid cells;
    /// Anything the reader complained about while reading (empty when the file is clean).
    QString warnings;
};

ReadBackSheet readXlsx(const QString &fileName);
ReadBackSheet readXls(const QString &fileName);

/// A stream of a compound file as xlrd's container reader returns it, and its complaints.
struct ReadBackStream
{
    QByteArray bytes;
    QString warnings;
};
ReadBackStream readCompoundStream(const QString &fileName, const QString &streamName);
