// Speed of the order list on generated data: the search of "Este Mês" for one company as GERENTE
// (the statement, the item rows and the grid) against the statement alone.
//
// Runs on a database of its own in the cluster the PG* variables name (nuvra_bench unless
// ERP_BENCH_DB says otherwise), created and brought to the current schema when needed, so the
// tests' database is never touched. Sizes are item rows; the default is 100000 and 1000000.
//
//   eval "$(scripts/db url)"; build/bench/bench_pedidos [items...]

#include "BancoBench.h"

#include "db/Database.h"
#include "db/Query.h"
#include "orders/U_DigitacaoPedido.h"
#include "ui/Clock.h"
#include "ui/Form.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QComboBox>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace erp::bench;

// The demo's last day: "Este Mês" is its month.
const QDate Hoje(2026, 11, 30);
constexpr int Repeticoes = 7;

void mede(erp::db::Database &db, int itens)
{
    geraDemo(db, itens);
    db.exec(QStringLiteral("SELECT set_config('nuvra.empresa', '1', false)"));

    std::unique_ptr<TF_DigitacaoPedido> lista(erp::ui::create<TF_DigitacaoPedido>(nullptr));
    lista->showForm();
    QCoreApplication::processEvents();
    lista->SelecionaEmpresa(erp::Value(1));
    lista->ComboPeriodo->setCurrentText(QStringLiteral("Este Mês"));
    int linhasLista = 0;
    int itensLista = 0;
    const auto pesquisa = [&] {
        lista->B_LocalizaClick();
        QCoreApplication::processEvents();
        linhasLista = lista->view_Pedido->model()->rowCount();
        itensLista = lista->Q_ItemPedido->recordCount();
    };
    pesquisa();

    // The statement alone: the text and values the search sent, opened and read.
    erp::db::Query q(&db);
    q.setSql(lista->MainTable->sql());
    for (const QString &nome : q.paramNames())
        q.setParam(nome, lista->MainTable->paramByName(nome).value());
    int linhasConsulta = 0;
    const auto consulta = [&] {
        q.close();
        q.open();
        linhasConsulta = q.recordCount();
    };
    consulta();

    // The parts of the search, with ERP_BENCH_PARTES set: the order query's open (with the
    // item rows), the item rows alone, and one paint of the grid.
    if (qEnvironmentVariableIsSet("ERP_BENCH_PARTES")) {
        std::vector<double> tAbre, tItens, tPintura;
        for (int i = 0; i < Repeticoes; ++i) {
            tAbre.push_back(tempo([&] {
                lista->MainTable->close();
                lista->MainTable->open();
            }));
            tItens.push_back(tempo([&] {
                lista->Q_ItemPedido->close();
                lista->Q_ItemPedido->open();
            }));
            tPintura.push_back(tempo([&] { lista->view_Pedido->viewport()->repaint(); }));
        }
        std::printf("  open with items %9.1f ms, items alone %9.1f ms, grid paint %9.1f ms\n",
                    mediana(tAbre),
                    mediana(tItens),
                    mediana(tPintura));
    }

    // Interleaved, so a busy moment of the machine weighs on both alike; medians.
    std::vector<double> tConsulta, tPesquisa;
    for (int i = 0; i < Repeticoes; ++i) {
        tConsulta.push_back(tempo(consulta));
        tPesquisa.push_back(tempo(pesquisa));
    }
    lista.reset();
    const double mConsulta = mediana(tConsulta);
    const double mPesquisa = mediana(tPesquisa);
    std::printf("  order statement         %9.1f ms  (%d orders)\n", mConsulta, linhasConsulta);
    std::printf("  list search and fill    %9.1f ms  (%d rows, %d items)\n",
                mPesquisa,
                linhasLista,
                itensLista);
    std::printf("  search and fill / statement   %5.2f  (goal <= 1.3)\n", mPesquisa / mConsulta);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const auto medeTodos = [](erp::db::Database &db, const std::vector<int> &tamanhos) {
        erp::ui::ScopedClocks relogios(erp::ui::fixedClock(QDateTime(Hoje, QTime(12, 0))),
                                       erp::ui::fixedClock(QDateTime(Hoje, QTime(12, 0))));
        for (int itens : tamanhos)
            mede(db, itens);
    };
    return executa(argc, argv, "bench_pedidos", medeTodos);
}
