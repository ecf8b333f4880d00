/*
 * Looks up installation settings by key in an INI file and turns them into checked values for HTTP
 * requests and the text printer. Each lookup goes through value(), which works out the path and
 * opens the file anew, so no state is kept between calls. The numeric readers build on value() and
 * throw on malformed text, and httpRequest() and textPrinter() combine these readers into
 * ready-to-use objects, so a bad entry surfaces when one of them is called.
 */
#include "Settings.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace erp::settings {

namespace {

QString hostFolder()
{
    // applicationDirPath() needs a live application object; without one, the folder comes from the
    // process's own executable link.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

} // namespace

QString filePath()
{
    // The configured path is taken without checking that it exists: if it is missing, lookups
    // yield their fallbacks and nuvra.ini is not tried.
    const QString configured = qEnvironmentVariable("NUVRA_CONFIG");
    if (!configured.isEmpty())
        return configured;
    return QDir(hostFolder()).filePath(QStringLiteral("nuvra.ini"));
}

QString value(const QString &key, const QString &fallback)
{
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        return fallback;
    const QSettings file(path, QSettings::IniFormat);
    const QVariant v = file.value(key);
    // Only an absent key gives the fallback; a key present with no text returns an empty string.
    if (!v.isValid())
        return fallback;
    // An unquoted value with commas reads as a list; the setting is the text as written.
    if (v.userType() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

long milliseconds(const QString &key, long fallback)
{
    const QString text = value(key).trimmed();
    // Blank text counts as missing here, whether the key is absent or holds only spaces.
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const long ms = text.toLong(&ok);
    // "30s" and numbers too large for long fail the conversion; "0" and "-5" convert but are
    // refused by the range test.
    if (!ok || ms <= 0) {
        throw Error(QStringLiteral("Configuração inválida em %1: %2 = \"%3\" (milissegundos).")
                        .arg(filePath(), key, text));
    }
    return ms;
}

std::size_t bytes(const QString &key, std::size_t fallback)
{
    const QString text = value(key).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const qulonglong count = text.toULongLong(&ok);
    if (!ok || count == 0) {
        throw Error(QStringLiteral("Configuração inválida em %1: %2 = \"%3\" (bytes).")
                        .arg(filePath(), key, text));
    }
    return std::size_t(count);
}

erp::http::Request httpRequest()
{
    erp::http::Request request;
    request.connectTimeoutMs = milliseconds(QStringLiteral("http/connect_timeout_ms"), 30000);
    request.totalTimeoutMs = milliseconds(QStringLiteral("http/total_timeout_ms"), 30000);
    request.caFile = value(QStringLiteral("http/ca_file")).trimmed().toStdString();
    request.maxResponseBytes = bytes(QStringLiteral("http/max_reply_bytes"),
                                     erp::http::kDefaultMaxResponseBytes);
    const QStringList hosts = value(QStringLiteral("http/plain_credentials_hosts"))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // SkipEmptyParts keeps parts made only of spaces, so "a, ,b" still yields " " and needs the
    // trimmed test.
    for (const QString &host : hosts)
        if (!host.trimmed().isEmpty())
            request.plainCredentialHosts.push_back(host.trimmed().toStdString());
    return request;
}

erp::report::TextPrinter textPrinter()
{
    erp::report::TextPrinter printer;
    printer.queue = value(QStringLiteral("matricial/fila")).trimmed();
    // An empty queue is valid and leaves the device in use, so only a non-empty name is checked.
    if (!printer.queue.isEmpty() && !erp::report::isQueueName(printer.queue)) {
        throw Error(
            QStringLiteral("Configuração inválida em %1: %2 = \"%3\" (nome de fila: letras, "
                           "dígitos, \"_\", \"-\" e \".\", sem \"-\" no início).")
                .arg(filePath(), QStringLiteral("matricial/fila"), printer.queue));
    }
    const QString device = value(QStringLiteral("matricial/dispositivo")).trimmed();
    // A blank setting keeps the default that TextPrinter already carries.
    if (!device.isEmpty())
        printer.device = device;
    const QString graphic = value(QStringLiteral("matricial/grafica")).trimmed();
    if (!graphic.isEmpty() && graphic != QLatin1String("0") && graphic != QLatin1String("1")) {
        throw Error(QStringLiteral("Configuração inválida em %1: %2 = \"%3\" (0 ou 1).")
                        .arg(filePath(), QStringLiteral("matricial/grafica"), graphic));
    }
    // After the check above, the text is empty, "0" or "1", so a missing setting gives false.
    printer.graphic = graphic == QLatin1String("1");
    return printer;
}

} // namespace erp::settings
