/*
 * Tests the host at two levels against a PostgreSQL database reached through libpq. HostSession
 * and ModuleLibrary are driven in-process, with linhas() reading back what a session left in the
 * database. Whole programs are run by executa() as child processes and judged by exit code, output
 * streams and the picture they save. The database must have a role VENDAS and none called
 * NINGUEM_AQUI, and the program and module paths come in as macros at build time.
 */
#include "HostSession.h"
#include "ModuleLibrary.h"

#include "core/Error.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libpq-fe.h>

namespace {

/// The rows a query returns, one text line per row with its columns joined by '|'.
QStringList linhas(PGconn *conn, const char *sql)
{
    PGresult *res = PQexec(conn, sql);
    QStringList saida;
    // Only a statement that returns rows has this status, even if it returns none. A failed query
    // marks the test as failed and yields an empty list, so callers need not check for errors
    // themselves.
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        ADD_FAILURE() << PQerrorMessage(conn);
        PQclear(res);
        return saida;
    }
    for (int r = 0; r < PQntuples(res); ++r) {
        QStringList colunas;
        // PQgetvalue gives an empty string for an SQL null, so the two look the same in the joined
        // line.
        for (int c = 0; c < PQnfields(res); ++c)
            colunas << QString::fromUtf8(PQgetvalue(res, r, c));
        saida << colunas.join(QLatin1Char('|'));
    }
    PQclear(res);
    return saida;
}

struct Execucao
{
    // Stays apart from real exit codes: executa() gives -1 when the process crashed or was killed,
    // so such a run cannot pass for success or for a reported error.
    int codigo = -1;
    QString erros;
    QString saida;
};

/// Runs a host program with the test's PG* environment, offscreen.
Execucao executa(const QStringList &argumentos,
                 const QString &programa = QStringLiteral(ERP_HOST_PATH))
{
    QProcess processo;
    // setProcessEnvironment replaces the child's whole environment, so it starts from a copy of
    // the current one. Without that the PG* variables would be lost.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    processo.setProcessEnvironment(ambiente);
    processo.start(programa, argumentos);
    // The limit is four minutes. waitForFinished also returns false when the program could not be
    // started, so a wrong path ends up here too. The second wait lets the killed process end
    // before its status is read.
    if (!processo.waitForFinished(240000)) {
        processo.kill();
        processo.waitForFinished();
        ADD_FAILURE() << qPrintable(programa) << " did not finish";
    }
    return {processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1,
            QString::fromUtf8(processo.readAllStandardError()),
            QString::fromUtf8(processo.readAllStandardOutput())};
}

} // namespace

TEST(HostSession, LeavesTheHandOverRowsInOrderWithoutAPassword)
{
    erp::host::HostSession sessao({});
    sessao.leaveHandOverRows(sessao.handOverParams(2, 1));
    // The asterisks are literal characters in LIKE; only the percent sign is a wildcard. Sorting
    // by n_value is what gives the check on the first row its meaning, as the later checks accept
    // a row at any position.
    const QStringList rows = linhas(sessao.handle(),
                                    "select name, c_value from nuvra.nuvra_session "
                                    "where name like '*BDE*%' order by n_value");
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(),
              QStringLiteral("*BDE*SERVER NAME|") + QString::fromUtf8(PQdb(sessao.handle())));
    EXPECT_TRUE(rows.contains(QStringLiteral("*BDE*LANGUAGE|2")));
    EXPECT_TRUE(rows.contains(QStringLiteral("*BDE*DEFAULT COMPANY|1")));
    EXPECT_TRUE(rows.contains(QStringLiteral("*BDE*USER NAME|")
                              + QString::fromUtf8(PQuser(sessao.handle()))));
    // The joined line holds both name and value, so the word is ruled out in either column.
    for (const QString &row : rows)
        EXPECT_FALSE(row.contains(QStringLiteral("PASSWORD"), Qt::CaseInsensitive))
            << qPrintable(row);
}

TEST(HostSession, LogsInAsTheRoleGivenAndPreparesTheSession)
{
    erp::host::HostSession sessao({{}, {}, {}, QStringLiteral("VENDAS")});
    sessao.prepareSession(1);
    // In PostgreSQL session_user remains the role that logged in, while current_user follows a
    // change of role. The expected row therefore shows a login as VENDAS now acting as nuvra_user,
    // with the company number 1 given to prepareSession.
    EXPECT_EQ(linhas(sessao.handle(),
                     "select session_user, current_user, nuvra.pkg_nuvra__get_empresa()"),
              QStringList{QStringLiteral("VENDAS|nuvra_user|1")});

    try {
        erp::host::HostSession ninguem({{}, {}, {}, QStringLiteral("NINGUEM_AQUI")});
        FAIL() << "logged in";
    } catch (const erp::Error &e) {
        // Only the start of the message is compared, which leaves the rest free to carry details
        // of the failure.
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Não foi possível conectar ao banco de dados")))
            << e.what();
    }
}

TEST(ModuleLibrary, ResolvesTheThreeEntryPointsAndRefusesAMissingFile)
{
    {
        // The inner block destroys this library object before the missing file is tried.
        erp::host::ModuleLibrary modulo(QStringLiteral(ERP_MODULE_PATH));
        EXPECT_NE(modulo.DBSync, nullptr);
        EXPECT_NE(modulo.Ex_F_ResumoVendasLinhaProduto, nullptr);
        EXPECT_NE(modulo.LibExit, nullptr);
    }
    EXPECT_THROW(erp::host::ModuleLibrary(QStringLiteral("/nao/existe/libM.so")), erp::Error);
}

// The whole road: erp-host logs in, leaves the rows, loads the built library and opens the summary.
TEST(ErpHost, OpensTheSummaryModallyAndSavesAPicture)
{
    QTemporaryDir pasta;
    const QString figura = pasta.filePath(QStringLiteral("resumo.png"));
    const Execucao e = executa({QStringLiteral("--user"),
                                QStringLiteral("VENDAS"),
                                QStringLiteral("--grab"),
                                figura,
                                QStringLiteral("--quit-after-grab")});
    EXPECT_EQ(e.codigo, 0) << qPrintable(e.erros);
    const QImage imagem(figura);
    // A missing or unreadable picture loads as a null QImage with width 0, so these limits also
    // prove that the file was saved.
    EXPECT_GT(imagem.width(), 300);
    EXPECT_GT(imagem.height(), 200);
}

TEST(ErpHost, SearchesInAModelessSummaryInSpanish)
{
    QTemporaryDir pasta;
    const QString figura = pasta.filePath(QStringLiteral("resumo.png"));
    const Execucao e = executa({QStringLiteral("--user"),
                                QStringLiteral("VENDAS"),
                                QStringLiteral("--modeless"),
                                QStringLiteral("--language"),
                                QStringLiteral("2"),
                                QStringLiteral("--press"),
                                QStringLiteral("B_Localiza"),
                                QStringLiteral("--grab"),
                                figura,
                                QStringLiteral("--quit-after-grab")});
    // A button name that does not exist ends in exit code 1, as ReportsWhatWentWrong shows, so 0
    // here also means B_Localiza was found. What the search returned is not examined.
    EXPECT_EQ(e.codigo, 0) << qPrintable(e.erros);
    EXPECT_FALSE(QImage(figura).isNull());
}

TEST(ErpHost, ReportsWhatWentWrong)
{
    struct Caso
    {
        const char *nome;
        QStringList argumentos;
        const char *mensagem;
    };
    QTemporaryDir pasta;
    // Each case breaks a different stage: loading the module, finding the button, logging in. The
    // messages are fragments looked for anywhere in the error stream.
    const Caso casos[] = {
        {"missing module",
         {QStringLiteral("--module"), QStringLiteral("/nao/existe/libM.so")},
         "Não foi possível carregar o módulo"},
        {"unknown button",
         {QStringLiteral("--press"),
          QStringLiteral("B_NaoExiste"),
          QStringLiteral("--grab"),
          pasta.filePath(QStringLiteral("nunca.png")),
          QStringLiteral("--quit-after-grab")},
         "no button named B_NaoExiste"},
        {"unknown role", {QStringLiteral("--user"), QStringLiteral("NINGUEM_AQUI")}, "conectar"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const Execucao e = executa(c.argumentos);
        // Exactly 1 is required, since a crash would come back as -1 and must not count as a
        // reported error.
        EXPECT_EQ(e.codigo, 1);
        EXPECT_TRUE(e.erros.contains(QString::fromUtf8(c.mensagem))) << qPrintable(e.erros);
    }
}

TEST(ErpHost, AHostWithoutAnApplicationObjectGetsTheModulesOwn)
{
    // The other host program receives the module's path as its only argument. Its standard output
    // is compared whole, so any extra line printed there fails the test.
    const Execucao e = executa({QStringLiteral(ERP_MODULE_PATH)},
                               QStringLiteral(ERP_BARE_HOST_PATH));
    EXPECT_EQ(e.codigo, 0) << qPrintable(e.erros);
    EXPECT_EQ(e.saida, QStringLiteral("ok\n"));
}
