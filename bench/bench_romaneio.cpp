// Speed of the first load window's candidate list (by region, every region) on generated data: every
// closed order of company 1 on no load, listed for a month and for a year with its value, weight, minimum, Marchant count
// and species count, against the bare aggregate of the same orders' items (same rows, same
// conditions). Each period also prints a digest of the listed rows' values that the two load windows
// show and their commands read, so two versions of the statement can be compared on the same data.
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
#include "frame/Rotinas.h"
#include "loads/RomaneioSql.h"
#include "loads/U_Adiciona_Pedido_Romaneio.h"
#include "orders/U_DigitacaoPedido.h"
#include "ui/Clock.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>

#include <cstdio>
#include <memory>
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

// The fields of the candidate list that the two load windows' grids show and their commands read.
const char *const CamposUsados = "SEQUENCIAL_PEDIDO NUMERO_PEDIDO CODIGO_EMPRESA DATA_EMISSAO "
                                 "DATA_ENTREGA VALOR_TOTAL PESO_TOTAL_PEDIDO CODIGO_CLIENTE "
                                 "FANTASIA RAZAO_SOCIAL_CLIENTE LOCAL_ENTREGA "
                                 "CODIGO_MODALIDADE_FRETE FRETE CEP CIDADE UF BAIRRO "
                                 "DESCRICAO_COMPOSICAO COMPOSICAO QTDE_MARCHANT PEDIDO_MINIMO "
                                 "QTDE_ESPECIE_CLIENTE SEQUENCIAL_REGIAO_VENDA";

// Every row's used values, with their types, in list order.
QString digestoDaLista(erp::db::Query &q)
{
    std::vector<int> colunas;
    for (const QString &campo : QString::fromLatin1(CamposUsados).split(QLatin1Char(' ')))
        colunas.push_back(q.fieldByName(campo).index());
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (int r = 0; r < q.recordCount(); ++r) {
        for (const int c : colunas) {
            const Value v = q.valueAt(r, c);
            h.addData(QByteArray::number(int(v.type())));
            h.addData(v.toString().toUtf8());
            h.addData(QByteArrayView("\x1f"));
        }
        h.addData(QByteArrayView("\x1e"));
    }
    return QString::fromLatin1(h.result().toHex().left(16));
}

// ">>" of the first window over `n` candidate orders (every other order of company 1 parked on
// the demo's open load 1) against one UPDATE placing the same orders.
void medeAdicionaTodos(erp::db::Database &db, int n)
{
    db.exec(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = 1 WHERE "
                           "codigo_empresa = 1"));
    db.exec(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = NULL, "
                           "ordem_carregamento = 0, data_emissao = $2 WHERE sequencial_pedido IN "
                           "(SELECT sequencial_pedido FROM nuvra_ven.pedido WHERE codigo_empresa "
                           "= 1 ORDER BY sequencial_pedido LIMIT $1)"),
            {Value(n), Value(QDateTime(QDate(2026, 11, 15), QTime()))});
    LimpaClausulaIn(2);
    std::unique_ptr<TF_AdicionaPedidoRomaneio> janela(
        erp::ui::create<TF_AdicionaPedidoRomaneio>(nullptr));
    janela->vFiltro_digitacao_pedido = QStringLiteral("R");
    janela->onShow();
    const int listados = janela->Q_Pedidos->recordCount();
    const double tJanela = tempo([&] { janela->b_Adiciona_TodosClick(); });
    const Value carga(janela->sequencial_romaneio.toDouble());
    const QString chaves = db.exec(QStringLiteral(
                                       "SELECT '{' || string_agg(sequencial_pedido::text, "
                                       "',') || '}' FROM nuvra_ven.pedido WHERE "
                                       "sequencial_romaneio = $1"),
                                   {carga})
                               .value(0, 0)
                               .toString();
    const int colocados = int(
        db.exec(QStringLiteral(
                    "SELECT count(*) FROM nuvra_ven.pedido WHERE sequencial_romaneio = $1"),
                {carga})
            .value(0, 0)
            .toInt());
    janela.reset();
    db.exec(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = NULL WHERE "
                           "sequencial_romaneio = $1"),
            {carga});
    db.exec(QStringLiteral("DELETE FROM nuvra_ven.romaneio WHERE sequencial_romaneio = $1"),
            {carga});
    const double tUpdate = tempo([&] {
        db.exec(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = 1 WHERE "
                               "sequencial_pedido = ANY (CAST($1 AS numeric[]))"),
                {Value(chaves)});
    });
    std::printf(
        "  >> of %4d listed: %4d placed in %8.1f ms (%.3f ms an order); one UPDATE %7.1f ms; "
        "ratio %6.1f\n",
        listados,
        colocados,
        tJanela,
        colocados ? tJanela / colocados : 0.0,
        tUpdate,
        tJanela / tUpdate);
    std::fflush(stdout);
}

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
                AbreListaRomaneio(lista);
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
        std::printf("  %-5s digest of the listed rows %s\n",
                    p.nome,
                    digestoDaLista(lista).toLatin1().constData());
        std::fflush(stdout);
    }

    // The load window reads the order list: company 1, searched for the demo's last month.
    erp::ui::ScriptedDialogs dialogos;
    dialogos.setMessageHandler([](const erp::ui::Message &) { return erp::ui::Result::No; });
    erp::ui::ScopedDialogs comDialogos(&dialogos);
    erp::ui::ScopedClocks relogios(erp::ui::fixedClock(QDateTime(Fim, QTime(12, 0))),
                                   erp::ui::fixedClock(QDateTime(Fim, QTime(12, 0))));
    std::unique_ptr<TF_DigitacaoPedido> lista(erp::ui::create<TF_DigitacaoPedido>(nullptr));
    lista->SelecionaEmpresa(Value(1));
    lista->ComboPeriodo->setCurrentText(QStringLiteral("Este Mês"));
    lista->B_LocalizaClick();
    F_DigitacaoPedido = lista.get();
    for (const int n : {500, 2000})
        medeAdicionaTodos(db, n);
    F_DigitacaoPedido = nullptr;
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
