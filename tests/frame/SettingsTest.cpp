/*
 * Checks erp::settings against real ini files rather than mocks. The fixture points NUVRA_CONFIG
 * at a path inside its own temporary directory, the tests write text there, and the values come
 * back through value(), httpRequest() or textPrinter(). Tests rewrite the file and read again in
 * one process, so they hold only while settings are not cached between calls. The environment
 * variable is shared by the whole process, which is why it is saved before and put back after each
 * change.
 */
#include "Settings.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

/// NUVRA_CONFIG pointed at a file of the test's own for the test's lifetime.
class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pasta.isValid());
        m_anterior = qgetenv("NUVRA_CONFIG");
        qputenv("NUVRA_CONFIG", QFile::encodeName(arquivo()));
    }
    void TearDown() override
    {
        // A null array means the variable was not set at all, so it has to be removed again.
        // Putting back an empty value would leave it defined.
        if (m_anterior.isNull())
            qunsetenv("NUVRA_CONFIG");
        else
            qputenv("NUVRA_CONFIG", m_anterior);
    }
    QString arquivo() const { return m_pasta.filePath(QStringLiteral("instalacao.ini")); }
    void escreve(const QByteArray &conteudo)
    {
        // Truncating makes each call replace the whole file, so no key survives from an earlier
        // call. The destructor of f flushes and closes it before the settings are read.
        QFile f(arquivo());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
    }

    QTemporaryDir m_pasta;
    QByteArray m_anterior;
};

TEST_F(Settings, ReadsTheFileNamedByTheEnvironment)
{
    EXPECT_EQ(erp::settings::filePath(), arquivo());
    // No file yet: every setting takes its default.
    EXPECT_EQ(erp::settings::value(QStringLiteral("http/ca_file"), QStringLiteral("x")),
              QStringLiteral("x"));
    const erp::http::Request padrao = erp::settings::httpRequest();
    EXPECT_EQ(padrao.connectTimeoutMs, 30000);
    EXPECT_EQ(padrao.totalTimeoutMs, 30000);
    EXPECT_TRUE(padrao.caFile.empty());
    EXPECT_EQ(padrao.maxResponseBytes, 16u * 1024 * 1024);
    EXPECT_TRUE(padrao.plainCredentialHosts.empty());

    escreve("[http]\nconnect_timeout_ms=1500\ntotal_timeout_ms=4000\nca_file=/etc/nuvra/"
            "ca,interna.pem\nmax_reply_bytes=1048576\nplain_credentials_hosts=127.0.0.1, "
            "homologacao.local\n");
    const erp::http::Request lido = erp::settings::httpRequest();
    EXPECT_EQ(lido.connectTimeoutMs, 1500);
    EXPECT_EQ(lido.totalTimeoutMs, 4000);
    EXPECT_EQ(lido.caFile, "/etc/nuvra/ca,interna.pem");
    EXPECT_EQ(lido.maxResponseBytes, 1048576u);
    EXPECT_EQ(lido.plainCredentialHosts,
              (std::vector<std::string>{"127.0.0.1", "homologacao.local"}));
}

TEST_F(Settings, ATimeOutThatIsNotAPositiveWholeNumberIsRefused)
{
    // Each file holds a single key, so the exception can only come from that key. "0" and "-5" are
    // whole but not positive, and "1.5" is positive but not whole.
    for (const char *valor : {"abc", "0", "-5", "1.5"}) {
        SCOPED_TRACE(valor);
        escreve(QByteArray("[http]\ntotal_timeout_ms=") + valor + "\n");
        EXPECT_THROW(erp::settings::httpRequest(), erp::Error);
        escreve(QByteArray("[http]\nmax_reply_bytes=") + valor + "\n");
        EXPECT_THROW(erp::settings::httpRequest(), erp::Error);
    }
}

TEST_F(Settings, DotMatrixPrinter)
{
    const erp::report::TextPrinter padrao = erp::settings::textPrinter();
    EXPECT_TRUE(padrao.queue.isEmpty());
    EXPECT_EQ(padrao.device, QStringLiteral("/dev/lp0"));
    EXPECT_FALSE(padrao.graphic);

    escreve("[matricial]\nfila=Epson_LX-300.sala2\ndispositivo=/dev/usb/lp1\ngrafica=1\n");
    const erp::report::TextPrinter lido = erp::settings::textPrinter();
    EXPECT_EQ(lido.queue, QStringLiteral("Epson_LX-300.sala2"));
    EXPECT_EQ(lido.device, QStringLiteral("/dev/usb/lp1"));
    EXPECT_TRUE(lido.graphic);

    struct Caso
    {
        const char *ini;
        const char *chave;
    };
    // A leading hyphen, a space and a slash are refused in a queue name, though the inner hyphen,
    // dot and underscore of "Epson_LX-300.sala2" passed above.
    const Caso recusados[] = {{"fila=-oraw", "matricial/fila"},
                              {"fila=\"a b\"", "matricial/fila"},
                              {"fila=a/b", "matricial/fila"},
                              {"grafica=sim", "matricial/grafica"}};
    for (const Caso &caso : recusados) {
        SCOPED_TRACE(caso.ini);
        escreve(QByteArray("[matricial]\n") + caso.ini + "\n");
        try {
            erp::settings::textPrinter();
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const erp::Error &e) {
            EXPECT_TRUE(e.message().contains(arquivo())) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(caso.chave)))
                << e.message().toStdString();
        }
    }
}

TEST(SettingsPath, BesideTheHostExecutableWithoutTheVariable)
{
    const QByteArray anterior = qgetenv("NUVRA_CONFIG");
    qunsetenv("NUVRA_CONFIG");
    EXPECT_EQ(erp::settings::filePath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/nuvra.ini"));
    // If the variable was unset at the start, the qunsetenv above has already left it that way.
    if (!anterior.isNull())
        qputenv("NUVRA_CONFIG", anterior);
}

} // namespace
