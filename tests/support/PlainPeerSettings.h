#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace erp::test {

/// The setting every installation must leave out: credentials may go over plain http to
/// 127.0.0.1, where the fake peers listen without TLS.
inline constexpr char kPlainPeerSetting[] = "plain_credentials_hosts=127.0.0.1\n";

/// For its lifetime NUVRA_CONFIG names a settings file of its own holding only the allowance of
/// plain http to the fake peers on 127.0.0.1; then the previous value comes back.
class PlainPeerSettings
{
public:
    PlainPeerSettings()
        : m_previous(qgetenv("NUVRA_CONFIG"))
    {
        if (!m_folder.isValid())
            throw std::runtime_error("no temporary folder for the settings file");
        const QString path = m_folder.filePath(QStringLiteral("nuvra.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("settings file not writable");
        file.write(QByteArray("[http]\n") + kPlainPeerSetting);
        file.close();
        qputenv("NUVRA_CONFIG", QFile::encodeName(path));
    }
    ~PlainPeerSettings()
    {
        if (m_previous.isNull())
            qunsetenv("NUVRA_CONFIG");
        else
            qputenv("NUVRA_CONFIG", m_previous);
    }
    PlainPeerSettings(const PlainPeerSettings &) = delete;
    PlainPeerSettings &operator=(const PlainPeerSettings &) = delete;

private:
    QByteArray m_previous;
    QTemporaryDir m_folder;
};

} // namespace erp::test
