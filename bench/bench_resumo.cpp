// Speed of the sales summary on generated data: the summary statement against a bare aggregate of
// the same item rows per product line, and the window's search-and-fill against the statement.
//
// Runs on a database of its own in the cluster the PG* variables name (nuvra_bench unless
// ERP_BENCH_DB says otherwise), created and brought to the current schema when needed, so the
// tests' database is never touched. Sizes are item rows; the default is 100000 and 1000000. Each
// size is measured over the demo's year and over its last month; ERP_BENCH_RUNS sets the runs per
// measure (7), ERP_BENCH_EXPLAIN=1 prints the statement's plan. The statement runs under the
// settings the module makes for its transaction; the aggregate is timed both under those and under
// the server's own, and both sets are printed. The figures are printed to the cent with a digest,
// so that two versions of the statement can be told to agree.
//
//   eval "$(scripts/db url)"; build/bench/bench_resumo [items...]

#include "BancoBench.h"

#include "Rotinas.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/RadioGroup.h"
#include "sales_summary/ResumoVendasSql.h"
#include "sales_summary/U_ResumoVendasLinhaProduto.h"
#include "ui/Clock.h"
#include "ui/Form.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QPlainTextEdit>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace erp::bench;

const QDate Fim(2026, 11, 30);

/// The periods measured: the demo's year and its last month.
struct Periodo
{
    const char *nome;
    QDate inicio;
    QDate fim;
};
const Periodo Periodos[] = {{"year", QDate(2025, 12, 1), Fim}, {"month", QDate(2026, 11, 1), Fim}};

/// Runs per measure (ERP_BENCH_RUNS, default 7).
int repeticoes()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ERP_BENCH_RUNS", &ok);
    return ok && n > 0 ? n : 7;
}

// The floor every summary of these rows pays: read the items of the period's orders, find their
// product's line and add them up per line.
const char *const AgregadoSimples
    = "SELECT PR.SEQUENCIAL_LINHA, SUM(I.QUANTIDADE_EXPEDIDO), SUM(I.QUANTIDADE_PESO), "
      "SUM(I.QUANTIDADE_PESO * I.VALOR_UNITARIO) "
      "FROM nuvra_ven.item_pedido I "
      "JOIN nuvra_ven.pedido P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO "
      "JOIN nuvra_ven.produto PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
      "WHERE date_trunc('day', P.DATA_FATURAMENTO) BETWEEN CAST($1 AS date) AND CAST($2 AS date) "
      "GROUP BY PR.SEQUENCIAL_LINHA";

/// The summary statement with the window's parameters for a period, every company and category;
/// `prefixo` goes before it (an EXPLAIN).
void preparaResumo(erp::db::Query &q, const Periodo &periodo, const QString &prefixo = {})
{
    q.close();
    QStringList texto = TextoResumoVendas(NivelResumoVendas::Linha);
    if (!prefixo.isEmpty())
        texto.prepend(prefixo);
    q.setSql(texto);
    q.setParam(QStringLiteral("DATA_INICIAL"), erp::Value(periodo.inicio));
    q.setParam(QStringLiteral("DATA_FINAL"), erp::Value(periodo.fim));
    for (const QString &zero : ParametrosZeroResumoVendas)
        q.setParam(zero, erp::Value(0));
    q.setParam(QStringLiteral("CGC_CLIENTE"), erp::Value(QString()));
    q.setParam(QStringLiteral("OPERACAO"), erp::Value(QStringLiteral("0")));
}

/// The figures of the summary's lines to the cent, and a digest of them, so that two builds of the
/// statement can be told to give the same.
QString figuras(erp::db::Query &q, QByteArray *digesto)
{
    QByteArray texto;
    for (q.first(); !q.eof(); q.next()) {
        texto += q.fieldByName(QStringLiteral("LINHA")).asString().toUtf8();
        for (const char *campo : {"QUANTIDADE", "PESO", "VALORVENDA", "VALOR", "PRAZO_MEDIO"})
            texto += ' '
                     + QByteArray::number(q.fieldByName(QString::fromLatin1(campo)).asFloat(),
                                          'f',
                                          2);
        texto += '\n';
    }
    *digesto = QCryptographicHash::hash(texto, QCryptographicHash::Md5).toHex();
    return QString::fromUtf8(texto);
}

/// The settings in force, as the server reports them.
QString ajustesEmVigor(erp::db::Database &db)
{
    QStringList ajustes;
    for (const auto &[nome, valor] : AjustesConsultaResumo())
        ajustes << nome + QLatin1Char('=')
                       + db.exec(QStringLiteral("SELECT current_setting($1)"), {nome})
                             .value(0, 0)
                             .toString();
    return ajustes.join(QLatin1Char(' '));
}

void mede(erp::db::Database &db, int itens)
{
    geraDemo(db, itens);
    // Key 2 = 0 stands for every company the manager may use.
    db.exec(QStringLiteral("DELETE FROM nuvra.clausula_in WHERE chave IN (1, 2)"));
    db.exec(QStringLiteral("INSERT INTO nuvra.clausula_in (chave, numero) VALUES (2, 0)"));

    QString comAjustes;
    ExecutaComAjustes(db, [&] { comAjustes = ajustesEmVigor(db); });
    std::printf("  settings of the statement and of the aggregate beside it, for their own "
                "transaction: %s\n",
                comAjustes.toUtf8().constData());
    std::printf("  server's settings, for the aggregate marked so: %s\n",
                ajustesEmVigor(db).toUtf8().constData());

    std::unique_ptr<TF_ResumoVendasLinhaProduto> janela(
        erp::ui::create<TF_ResumoVendasLinhaProduto>(nullptr));
    F_ResumoVendasLinhaProduto = janela.get();
    janela->showForm();
    QCoreApplication::processEvents();
    janela->dbeEmpresa->clear();
    janela->cxRadioGroup1->setItemIndex(2);

    for (const Periodo &periodo : Periodos) {
        int linhasAgregado = 0;
        const auto agregado = [&] {
            linhasAgregado = db.exec(QString::fromLatin1(AgregadoSimples),
                                     {erp::Value(periodo.inicio), erp::Value(periodo.fim)})
                                 .rowCount();
        };
        const auto agregadoComAjustes = [&] { ExecutaComAjustes(db, agregado); };

        erp::db::Query q(&db);
        preparaResumo(q, periodo);
        int linhasResumo = 0;
        const auto resumo = [&] {
            q.close();
            AbreComAjustes(q);
            linhasResumo = q.recordCount();
        };

        janela->AdrockDateTimeEdit1->setDate(periodo.inicio);
        janela->AdrockDateTimeEdit2->setDate(periodo.fim);
        int linhasJanela = 0;
        const auto pesquisa = [&] {
            janela->B_LocalizaClick();
            QCoreApplication::processEvents();
            linhasJanela = janela->grdResumoLinha->model()->rowCount();
        };

        // One warm-up run each, then the four interleaved, so a busy moment of the machine weighs
        // on all of them alike; medians.
        agregado();
        agregadoComAjustes();
        resumo();
        pesquisa();
        std::vector<double> tAgregado, tAgregadoAjustes, tResumo, tPesquisa;
        for (int i = 0, n = repeticoes(); i < n; ++i) {
            tAgregado.push_back(tempo(agregado));
            tAgregadoAjustes.push_back(tempo(agregadoComAjustes));
            tResumo.push_back(tempo(resumo));
            tPesquisa.push_back(tempo(pesquisa));
        }
        const double mAgregado = mediana(tAgregado);
        const double mAgregadoAjustes = mediana(tAgregadoAjustes);
        const double mResumo = mediana(tResumo);
        const double mPesquisa = mediana(tPesquisa);

        QByteArray digesto;
        const QString texto = figuras(q, &digesto);
        std::printf("  %s (%s to %s)\n",
                    periodo.nome,
                    periodo.inicio.toString(Qt::ISODate).toUtf8().constData(),
                    periodo.fim.toString(Qt::ISODate).toUtf8().constData());
        std::printf("    bare aggregate, server's settings %9.1f ms  (%d lines)\n",
                    mAgregado,
                    linhasAgregado);
        std::printf("    bare aggregate, statement's settings %6.1f ms\n", mAgregadoAjustes);
        std::printf("    summary statement                 %9.1f ms  (%d lines)\n",
                    mResumo,
                    linhasResumo);
        std::printf("    window search and fill            %9.1f ms  (%d lines)\n",
                    mPesquisa,
                    linhasJanela);
        std::printf("    statement / bare aggregate, same settings  %6.2f  (goal <= 3)\n",
                    mResumo / mAgregadoAjustes);
        std::printf("    statement / bare aggregate, server's       %6.2f\n", mResumo / mAgregado);
        std::printf("    search and fill / statement                %6.2f  (goal <= 1.2)\n",
                    mPesquisa / mResumo);
        std::printf("    figures (md5 %s):\n%s",
                    digesto.constData(),
                    texto.toUtf8().replace("\n", "\n      ").prepend("      ").chopped(6).constData());
        if (!qEnvironmentVariableIsEmpty("ERP_BENCH_EXPLAIN")) {
            erp::db::Query plano(&db);
            preparaResumo(plano, periodo, QStringLiteral("EXPLAIN (ANALYZE, BUFFERS)"));
            ExecutaComAjustes(db, [&] { plano.open(); });
            for (plano.first(); !plano.eof(); plano.next())
                std::printf("    %s\n",
                            plano.fieldByName(QStringLiteral("QUERY PLAN"))
                                .asString()
                                .toUtf8()
                                .constData());
        }
        std::fflush(stdout);
    }
    janela.reset();
}

} // namespace

int main(int argc, char **argv)
{
    // The window reads the server's day only to fill its dates, which the bench sets itself.
    const auto medeTodos = [](erp::db::Database &db, const std::vector<int> &tamanhos) {
        erp::ui::ScopedClocks relogios({}, erp::ui::fixedClock(QDateTime(Fim, QTime(12, 0))));
        for (int itens : tamanhos)
            mede(db, itens);
    };
    return executa(argc, argv, "bench_resumo", medeTodos);
}
