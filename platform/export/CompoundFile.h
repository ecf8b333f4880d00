#pragma once

#include <QByteArray>
#include <QString>

namespace erp::exporting {

/// A compound file (the OLE2 container of XLS workbooks, version 3, 512-byte sectors) holding one
/// stream under the root storage. Streams shorter than the mini-stream cut-off are padded with
/// zeros up to it, so the file needs no mini stream.
QByteArray buildCompoundFile(const QString &streamName, const QByteArray &stream);

} // namespace erp::exporting
