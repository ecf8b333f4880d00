/*
 * Sets up and times benchmark runs on a PostgreSQL database. The run goes in a fixed order: the
 * application object, the sizes from the command line, the database created and its schema applied
 * through psql, then the measuring callback on a connection lent to the global data module.
 * Connections are owned by the smart pointer here, and a database object gives its handle back
 * before the pointer closes it. Failures travel as exceptions up to the run function, which turns
 * them into exit code 1.
 */
#include "BancoBench.h"

#include "Rotinas.h"
#include "U_Datamodule_Library.h"
#include "core/LocalTime.h"
#include "db/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace erp::bench {

QString nomeBanco(const QString &padrao)
{
    const QByteArray nome = qgetenv("ERP_BENCH_DB");
    return nome.isEmpty() ? padrao : QString::fromUtf8(nome);
}

PGconn *conecta(const QString &banco)
{
    const QByteArray b = banco.toUtf8();
    const char *chaves[] = {"dbname", nullptr};
    const char *valores[] = {b.constData(), nullptr};
    PGconn *conn = PQconnectdbParams(chaves, valores, 1);
    if (PQstatus(conn) != CONNECTION_OK) {
        // The error text belongs to the connection, so it is copied before PQfinish frees it.
        const std::string erro = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot connect to " + banco.toStdString() + ": " + erro);
    }
    return conn;
}

void Fecha::operator()(PGconn *c) const
{
    PQfinish(c);
}

void preparaBanco(const QString &banco, const QString &pastaDb)
{
    {
        // The bench database may not exist yet, so the check and the creation go through the
        // cluster's "postgres" database.
        Conexao admin(conecta(QStringLiteral("postgres")));
        erp::db::Database db;
        db.adoptHandle(admin.get());
        const erp::db::Result existe = db.exec(QStringLiteral(
                                                   "SELECT 1 FROM pg_database WHERE datname = $1"),
                                               {banco});
        if (existe.rowCount() == 0) {
            // CREATE DATABASE takes no bound parameter; the name goes into the statement text and
            // must pass as an identifier first.
            if (!IdentificadorValido(banco))
                throw std::runtime_error("invalid bench database name");
            db.exec(QStringLiteral("CREATE DATABASE %1").arg(banco));
        }
        db.releaseHandle();
    }
    QProcess psql;
    psql.setWorkingDirectory(pastaDb);
    psql.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    psql.start(QStringLiteral("psql"),
               {QStringLiteral("-X"),
                QStringLiteral("-q"),
                QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-d"),
                banco,
                QStringLiteral("-f"),
                QStringLiteral("apply.sql")});
    // Waits without a time limit. ON_ERROR_STOP makes psql exit with a nonzero code at the first
    // failing statement, so a schema applied halfway ends here.
    if (!psql.waitForFinished(-1) || psql.exitStatus() != QProcess::NormalExit
        || psql.exitCode() != 0)
        throw std::runtime_error("applying db/apply.sql to the bench database failed");
}

void geraDemo(erp::db::Database &db, int itens)
{
    std::printf("generating %d item rows...\n", itens);
    std::fflush(stdout);
    db.exec(QStringLiteral("RESET SESSION AUTHORIZATION"));
    const erp::db::Result gerado = db.exec(QStringLiteral("SELECT nuvra_demo.generate($1, 42)"),
                                           {itens});
    std::printf("  %s\n", gerado.value(0, 0).toString().toUtf8().constData());
    // Runs before the switch to GERENTE, since ANALYZE skips tables the current role may not
    // analyze.
    db.exec(QStringLiteral("ANALYZE"));
    db.exec(QStringLiteral("SET SESSION AUTHORIZATION \"GERENTE\""));
}

double tempo(const std::function<void()> &passo)
{
    QElapsedTimer t;
    t.start();
    passo();
    return t.nsecsElapsed() / 1e6;
}

double mediana(std::vector<double> tempos)
{
    std::sort(tempos.begin(), tempos.end());
    // Needs at least one time. Seven runs give index 3, the true middle; four give index 2, the
    // upper of the two middle values.
    return tempos[tempos.size() / 2];
}

int executa(int argc,
            char **argv,
            const char *nome,
            const std::function<void(erp::db::Database &db, const std::vector<int> &tamanhos)> &mede)
{
    // As the host that runs the windows does.
    erp::nameSystemTimeZone();
    // Qt picks its platform while QApplication is constructed, so the variable must be set before
    // that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> tamanhos;
    // QApplication has already taken the Qt options it knows out of argc and argv; an argument
    // that is no number becomes 0.
    for (int i = 1; i < argc; ++i)
        tamanhos.push_back(std::atoi(argv[i]));
    if (tamanhos.empty())
        tamanhos = {100000, 1000000};

    try {
        const QString banco = nomeBanco(QStringLiteral("nuvra_bench"));
        preparaBanco(banco, QStringLiteral(ERP_DB_DIR));
        Conexao conn(conecta(banco));
        DataModule_Library = new TDataModule_Library();
        erp::db::Database &db = *DataModule_Library->Database1;
        db.adoptHandle(conn.get());
        mede(db, tamanhos);
        db.releaseHandle();
        delete DataModule_Library;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", nome, e.what());
        return 1;
    }
    return 0;
}

} // namespace erp::bench
