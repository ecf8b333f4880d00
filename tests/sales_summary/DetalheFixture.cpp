/*
 * Sets up a sales scenario for each test and runs a SQL statement against it as the scenario's own
 * user. The scenario is built on the test's connection, so it is made after the base set-up and
 * released before the base tear-down. A test takes the default parameters, changes those it
 * studies, runs the statement and reads its rows through helpers that fail the test when a column
 * or row is missing.
 */
#include "DetalheFixture.h"

#include "db/Query.h"
#include "sales_summary/ResumoVendasSql.h"

namespace erp::test {

void DetalheTest::SetUp()
{
    FrameDbTest::SetUp();
    c = std::make_unique<CenarioVendas>(DataBase());
    c->empresasNaLista({c->empresa});
}

void DetalheTest::TearDown()
{
    c.reset();
    FrameDbTest::TearDown();
}

std::map<QString, Value> DetalheTest::parametrosPadrao()
{
    std::map<QString, Value> p;
    for (const QString &zero : ParametrosZeroResumoVendas)
        p[zero] = 0;
    p[QStringLiteral("SEQUENCIAL_LINHA")] = 0;
    p[QStringLiteral("CODIGO_PRODUTO")] = 0;
    p[QStringLiteral("DATA_INICIAL")] = QDate(2031, 3, 1);
    p[QStringLiteral("DATA_FINAL")] = QDate(2031, 3, 31);
    p[QStringLiteral("CGC_CLIENTE")] = QString();
    p[QStringLiteral("OPERACAO")] = QStringLiteral("V");
    return p;
}

std::vector<Registro> DetalheTest::roda(const QStringList &texto,
                                        const std::map<QString, Value> &parametros,
                                        const QString &filtroCategoria)
{
    db::Query q(&DataBase());
    QStringList linhas = texto;
    // An empty filter leaves the marker in the text, where SQL reads it as a comment.
    if (!filtroCategoria.isEmpty())
        linhas.replaceInStrings(QStringLiteral("/*FILTRO_CAT*/"), filtroCategoria);
    q.setSql(linhas);
    // Just the parameters named in the text are set; at() throws for one the map lacks, and its
    // keys must be upper case.
    for (const QString &nome : q.paramNames())
        q.setParam(nome, parametros.at(nome.toUpper()));
    c->comoUsuario();
    q.open();
    c->comoAdministrador();
    std::vector<Registro> registros;
    for (q.first(); !q.eof(); q.next()) {
        Registro r;
        for (const QString &nome : q.fieldNames())
            r[nome.toUpper()] = q.fieldByName(nome).value();
        registros.push_back(r);
    }
    return registros;
}

double DetalheTest::num(const Registro &r, const char *campo)
{
    const auto it = r.find(QString::fromLatin1(campo));
    if (it == r.end()) {
        ADD_FAILURE() << "no column " << campo;
        return 0;
    }
    return it->second.toDouble();
}

Registro DetalheTest::onde(const std::vector<Registro> &linhas, const char *campo, qint64 valor)
{
    for (const Registro &r : linhas) {
        const auto it = r.find(QString::fromLatin1(campo));
        if (it != r.end() && it->second.toInt() == valor)
            return r;
    }
    ADD_FAILURE() << "no row with " << campo << " = " << valor;
    return {};
}

} // namespace erp::test
