// Speed of the first load window's candidate list (by region, every region) on generated data: every
// closed order of company 1 on no load, listed for a month and for a year with its value, weight, minimum, Marchant count
// and species count, against the bare aggregate of the same orders' items (same rows, same
// conditions).
//
// Runs on a database of its own in the cluster the PG* variables name (nuvra_bench unless
// ERP_BENCH_DB says otherwise). The demo's orders of company 1 are taken off their loads and
// closed first, so the list holds the whole period. Sizes are item rows; the default is 100000 and
// 1000000.
//
//   eval "$(scripts/db url)"; build/bench/bench_romaneio [items...]

#include "BancoBench.h"

#include "db/Database.h"
#include "db/Query.h"
#include "loads/RomaneioSql.h"

#include <QDateTime>

#include <cstdio>
#include <vector>

namespace {

using namespace erp::bench;
using erp::Value;

const QDate Fim(2026, 11, 30);
constexpr int Repeticoes = 5;

const char *const Agregado = R"(
SELECT P.SEQUENCIAL_PEDIDO, COUNT(*) AS ITENS, SUM(I.QUANTIDADE * I.VALOR_UNITARIO) AS VALOR
  FROM NUVRA_VEN.PEDIDO P
  JOIN NUVRA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
 WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND P.SEQUENCIAL_PEDIDO > 0
   AND P.SEQUENCIAL_ROMANEIO IS NULL
   AND P.SITUACAO NOT IN ('C', 'R', 'E')
   AND P.FECHADO = 1
   AND P.DATA_EMISSAO >= CAST(:DATA AS timestamp)
   AND P.DATA_EMISSAO < CAST(:DATA_FINAL AS timestamp) + interval '1 day'
 GROUP BY P.SEQUENCIAL_PEDIDO
 ORDER BY P.SEQUENCIAL_PEDIDO)";

void mede(erp::db::Database &db, int itens)
{
    geraDemo(db, itens);
    db.exec(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = NULL, fechado = 1, "
                           "situacao = 'A', situacao_sintegra = 'H' WHERE codigo_empresa = 1"));

    const struct
    {
        const char *nome;
        QDate de;
    } periodos[] = {{"month", QDate(2026, 11, 1)}, {"year", QDate(2025, 12, 1)}};
    for (const auto &p : periodos) {
        erp::db::Query lista(&db);
        lista.setSql(TextoPedidosRomaneio(JanelaRomaneio::Adiciona, true, false));
        lista.setParam(QStringLiteral("CODIGO_EMPRESA"), Value(1));
        lista.setParam(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), Value(0));
        lista.setParam(QStringLiteral("FILTRAR_DATA"), Value(1));
        lista.setParam(QStringLiteral("VISUALIZA_PEDIDOS_USUARIO"), Value(0));
        lista.setParam(QStringLiteral("DATA"), Value(p.de.startOfDay()));
        lista.setParam(QStringLiteral("DATA_FINAL"), Value(Fim.startOfDay()));
        erp::db::Query agregado(&db);
        agregado.setSqlText(QString::fromLatin1(Agregado));
        agregado.setParam(QStringLiteral("CODIGO_EMPRESA"), Value(1));
        agregado.setParam(QStringLiteral("DATA"), Value(p.de.startOfDay()));
        agregado.setParam(QStringLiteral("DATA_FINAL"), Value(Fim.startOfDay()));
        int linhasLista = 0, linhasAgregado = 0;
        std::vector<double> tLista, tAgregado;
        // Interleaved, so a busy moment of the machine weighs on both alike; medians.
        for (int i = 0; i < Repeticoes; ++i) {
            tAgregado.push_back(tempo([&] {
                agregado.close();
                agregado.open();
                linhasAgregado = agregado.recordCount();
            }));
            tLista.push_back(tempo([&] {
                lista.close();
                lista.open();
                linhasLista = lista.recordCount();
            }));
        }
        const double mLista = mediana(tLista);
        const double mAgregado = mediana(tAgregado);
        std::printf("  %-5s bare item aggregate %9.1f ms  (%d orders)\n",
                    p.nome,
                    mAgregado,
                    linhasAgregado);
        std::printf("  %-5s candidate list      %9.1f ms  (%d orders)\n",
                    p.nome,
                    mLista,
                    linhasLista);
        std::printf("  %-5s list / aggregate          %5.2f  (goal <= 3 at 1 M items)\n",
                    p.nome,
                    mLista / mAgregado);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return executa(argc,
                   argv,
                   "bench_romaneio",
                   [](erp::db::Database &db, const std::vector<int> &tamanhos) {
                       for (int itens : tamanhos)
                           mede(db, itens);
                   });
}
