// Speed of the price releases on generated data: the release list's search of one company with
// its grid against its statement alone; the order item's release command (the search of the
// item's release, the list narrowed to it, the editor opened offscreen and cancelled) and the
// spreadsheet's grid of one header, each on many releases against few.
//
// Runs on a database of its own in the cluster the PG* variables name (nuvra_bench unless
// ERP_BENCH_DB says otherwise). Sizes are releases of company 1; the default is 100000 and
// 1000000, and the command is also timed at 10000 to compare with.
//
//   eval "$(scripts/db url)"; build/bench/bench_liberacoes [releases...]

#include "BancoBench.h"

#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "price_release/U_LiberacaoPreco.h"
#include "price_release/U_LiberacaoPrecoDetalhe.h"
#include "price_release/U_LiberacaoPrecoProduto.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace erp::bench;
using erp::Value;

constexpr int Repeticoes = 7;

void liberacoes(erp::db::Database &db, int quantidade)
{
    db.exec(QStringLiteral("RESET SESSION AUTHORIZATION"));
    db.exec(QStringLiteral("SELECT nuvra_demo.gera_liberacoes($1, 42)"), {quantidade});
    db.exec(QStringLiteral("ANALYZE nuvra_ven.liberacao_preco"));
    db.exec(QStringLiteral("SET SESSION AUTHORIZATION \"GERENTE\""));
}

// The list's own search: the company's releases into the grid, against its statement alone.
void medeLista(erp::db::Database &db, int quantidade)
{
    std::unique_ptr<TF_LiberacaoPreco> lista(erp::ui::create<TF_LiberacaoPreco>(nullptr));
    F_LiberacaoPreco = lista.get();
    lista->SelecionaEmpresa(Value(1));
    lista->showForm();
    QCoreApplication::processEvents();
    int linhasLista = 0;
    const auto pesquisa = [&] {
        lista->B_LocalizaClick();
        QCoreApplication::processEvents();
        linhasLista = lista->DBGrid1->model()->rowCount();
    };
    pesquisa();
    erp::db::Query q(&db);
    q.setSql(lista->MainTable->sql());
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), Value(1));
    int linhasConsulta = 0;
    const auto consulta = [&] {
        q.close();
        q.open();
        linhasConsulta = q.recordCount();
    };
    std::vector<double> tConsulta, tPesquisa;
    for (int i = 0; i < Repeticoes; ++i) {
        tConsulta.push_back(tempo(consulta));
        tPesquisa.push_back(tempo(pesquisa));
    }
    lista.reset();
    const double mConsulta = mediana(tConsulta);
    const double mPesquisa = mediana(tPesquisa);
    std::printf("%d releases\n", quantidade);
    std::printf("  release statement        %9.1f ms  (%d rows)\n", mConsulta, linhasConsulta);
    std::printf("  list search and grid     %9.1f ms  (%d rows)\n", mPesquisa, linhasLista);
    std::printf("  search and grid / statement   %5.2f  (goal <= 1.3)\n", mPesquisa / mConsulta);
    std::fflush(stdout);
}

// The order item's command as the order window runs it, on the release of one key.
double medeComando(erp::db::Database &db)
{
    std::unique_ptr<TF_DigitacaoPedidoDetalhe> janela(new TF_DigitacaoPedidoDetalhe(nullptr));
    std::unique_ptr<TF_LiberacaoPreco> lista(erp::ui::create<TF_LiberacaoPreco>(nullptr));
    F_LiberacaoPreco = lista.get();
    const erp::db::Result chave = db.exec(QStringLiteral(
        "SELECT codigo_cliente, codigo_representante, sequencial_tabela_preco, sequencial_produto, "
        "data_vencimento FROM nuvra_ven.liberacao_preco WHERE codigo_empresa = 1 "
        "ORDER BY id_liberacao_preco LIMIT 1 OFFSET 5000"));
    erp::db::Query &busca = *janela->Q_LiberacaoPreco;
    busca.setParam(QStringLiteral("CODIGO_CLIENTE"), chave.value(0, 0));
    busca.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), chave.value(0, 1));
    busca.setParam(QStringLiteral("SEQUENCIAL_TABELA_PRECO"), chave.value(0, 2));
    busca.setParam(QStringLiteral("CODIGO_EMPRESA"), Value(1));
    busca.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), chave.value(0, 3));
    busca.setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), Value());
    busca.setParam(QStringLiteral("DATA_VENCIMENTO"), chave.value(0, 4));
    busca.setParam(QStringLiteral("QUANTIDADE"), Value());

    erp::ui::ScriptedDialogs dialogos;
    erp::ui::ScopedDialogs usa(&dialogos);
    dialogos.setMessageHandler([](const erp::ui::Message &) { return erp::ui::Result::No; });
    dialogos.onModal(QStringLiteral("F_LiberacaoPrecoDetalhe"),
                     [](QWidget *) { return erp::ui::Result::Cancel; });
    const auto comando = [&] {
        busca.close();
        busca.open();
        const Value id = busca.fieldByName(QStringLiteral("ID_LIBERACAO_PRECO")).value();
        lista->SelecionaEmpresa(Value(1));
        lista->Estreita(id);
        lista->B_LocalizaClick();
        lista->MainTable->locate(QStringLiteral("ID_LIBERACAO_PRECO"), {id});
        lista->B_NovoClick(lista->B_Altera);
        lista->Alarga();
    };
    comando();
    std::vector<double> t;
    for (int i = 0; i < Repeticoes; ++i)
        t.push_back(tempo(comando));
    janela.reset();
    lista.reset();
    return mediana(t);
}

// The spreadsheet's grid for one header: the releases of one customer, agent and table.
double medePlanilha(erp::db::Database &db)
{
    const erp::db::Result chave = db.exec(
        QStringLiteral("SELECT codigo_cliente, codigo_representante, sequencial_tabela_preco, "
                       "data_vencimento::date "
                       "FROM nuvra_ven.liberacao_preco WHERE codigo_empresa = 1 "
                       "ORDER BY id_liberacao_preco LIMIT 1 OFFSET 5000"));
    std::unique_ptr<TF_LiberacaoPrecoProduto> planilha(
        erp::ui::create<TF_LiberacaoPrecoProduto>(nullptr));
    planilha->FormShow();
    planilha->v_codigo_cliente = chave.value(0, 0).toDouble();
    planilha->v_codigo_representante = chave.value(0, 1).toDouble();
    planilha->v_sequencial_tabela_preco = chave.value(0, 2).toDouble();
    planilha->v_sequencial_condicao_pagamento = 0;
    const QString dia = chave.value(0, 3).toDateTime().date().toString(
        QStringLiteral("dd/MM/yyyy"));
    planilha->AdrockDateTimeEdit1->setText(dia);
    planilha->AdrockDateTimeEdit2->setText(dia);
    const auto carrega = [&] {
        planilha->b_executeClick();
        QCoreApplication::processEvents();
    };
    carrega();
    std::vector<double> t;
    for (int i = 0; i < Repeticoes; ++i)
        t.push_back(tempo(carrega));
    return mediana(t);
}

} // namespace

int main(int argc, char **argv)
{
    const auto medeTodos = [](erp::db::Database &db, const std::vector<int> &tamanhos) {
        geraDemo(db, 6000);
        liberacoes(db, 10000);
        const double base = medeComando(db);
        const double basePlanilha = medePlanilha(db);
        std::printf("10000 releases\n  release command          %9.1f ms\n", base);
        std::printf("  spreadsheet grid         %9.1f ms\n", basePlanilha);
        for (int quantidade : tamanhos) {
            liberacoes(db, quantidade);
            medeLista(db, quantidade);
            const double comando = medeComando(db);
            std::printf("  release command          %9.1f ms\n", comando);
            std::printf("  command / command at 10000    %5.2f  (goal <= 1.3)\n", comando / base);
            const double planilha = medePlanilha(db);
            std::printf("  spreadsheet grid         %9.1f ms\n", planilha);
            std::printf("  grid / grid at 10000          %5.2f  (goal <= 1.3)\n",
                        planilha / basePlanilha);
            std::fflush(stdout);
        }
    };
    return erp::bench::executa(argc, argv, "bench_liberacoes", medeTodos);
}
