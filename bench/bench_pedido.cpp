// Speed of order entry on generated data: each step a user takes on one order of 20 items, timed on
// databases of different sizes, with the statements each step sends. A step's cost should not grow
// with the database: every size is compared with the first (the smallest).
//
// The steps run the module's own roads, as GERENTE on company 1: the order list finds the order by
// its number and Enter opens the order window on it (the change command and the window's whole
// opening); the window's add command opens the item window, where a product, quantity and price are
// typed and saved; a header field is changed and the order saved, which closes the window; leaving
// is the rest of the list's change command (the window freed, the list searched again). The window
// runs offscreen under a scripted dialog service that answers No to every question ("Fechar o
// pedido?" among them) and Ok to every notice.
//
// Each size runs on a database of its own in the cluster the PG* variables name (nuvra_bench_<items>,
// the prefix from ERP_BENCH_DB), created and brought to the current schema when needed, so the
// tests' database is never touched; a new one gets the smallest size's data first, so that the
// generator plans the big one against tables with statistics. The sizes take turns in each round.
// Sizes are item rows; the default is 10000 and 1000000. ERP_BENCH_SQL=1 lists the statements of
// each step (of the last run) at every size.
//
//   eval "$(scripts/db url)"; build/bench/bench_pedido [items...]

#include "BancoBench.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "orders/U_DigitacaoPedidoDetalheProduto.h"
#include "ui/Clock.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace erp::bench;

// The demo's last day, the day the order is typed.
const QDate Hoje(2026, 11, 30);
constexpr int Repeticoes = 7;
constexpr int ItensDoPedido = 20;

/// The steps, in the order the user takes them.
enum Passo { Abre, AdicionaItem, GravaCabecalho, Sai, Passos };
const char *const NomesPassos[Passos] = {"open from the list (number, Enter)",
                                         "add an item in the item window",
                                         "change the header and save",
                                         "leave (back to the list)"};

/// Removes what an earlier run of the bench left (its orders, and its prices and links to demo
/// agents and products), which would keep the generator from replacing the demo rows.
void limpa(erp::db::Database &db)
{
    db.exec(QStringLiteral("RESET SESSION AUTHORIZATION"));
    db.exec(QStringLiteral("DELETE FROM nuvra_ven.item_pedido WHERE sequencial_pedido IN (SELECT "
                           "sequencial_pedido FROM nuvra_ven.pedido WHERE pedido_cliente LIKE "
                           "'BENCH%' AND sequencial_pedido >= 500000000)"));
    db.exec(QStringLiteral("DELETE FROM nuvra_ven.pedido WHERE pedido_cliente LIKE 'BENCH%' AND "
                           "sequencial_pedido >= 500000000"));
    const QString tabelas = QStringLiteral(
        "(SELECT sequencial_tabela_preco FROM nuvra_ven.tabela_preco WHERE descricao = "
        "'TABELA BENCH')");
    db.exec(QStringLiteral("DELETE FROM nuvra_ven.item_preco WHERE sequencial_tabela_preco IN ")
            + tabelas);
    db.exec(QStringLiteral("DELETE FROM nuvra_ven.tabela_preco_representante WHERE "
                           "sequencial_tabela_preco IN ")
            + tabelas);
    db.exec(QStringLiteral("DELETE FROM nuvra_ven.tabela_preco WHERE descricao = 'TABELA BENCH'"));
    db.exec(QStringLiteral(
        "DELETE FROM nuvra_ven.linha_representante WHERE codigo_representante < 500000000"));
}

/// The bench's order, the same at every size: a copy of the first order of company 1 for the
/// demo's biggest customer (who has the most other orders), typed today, open and on no load,
/// with 20 items of 20 products; the products and the one the item window adds are priced in the
/// order's table and their lines are the agent's. Made as the owner; returns the order's key.
qint64 preparaPedido(erp::db::Database &db, qint64 *produtoNovo)
{
    db.exec(QStringLiteral("RESET SESSION AUTHORIZATION"));
    const erp::Value modelo = db.exec(QStringLiteral(
                                          "SELECT min(sequencial_pedido) FROM nuvra_ven.pedido "
                                          "WHERE codigo_empresa = 1 AND codigo_cliente = 10001 "
                                          "AND situacao IN ('A', 'E', 'F')"))
                                  .value(0, 0);
    if (modelo.isNull())
        throw std::runtime_error("the demo has no order of company 1 for customer 10001");
    const qint64 pedido
        = db.exec(QStringLiteral("SELECT nextval('nuvra_ven.sq_pedido')")).value(0, 0).toInt();
    // A price table of its own, by unit, which takes any condition.
    const erp::Value tabela = db.exec(QStringLiteral(
                                          "INSERT INTO nuvra_ven.tabela_preco (numero_tabela, "
                                          "descricao, codigo_empresa, tipo_preco) VALUES (9001, "
                                          "'TABELA BENCH', 1, 'UN') RETURNING "
                                          "sequencial_tabela_preco"))
                                  .value(0, 0);
    db.exec(QStringLiteral("CREATE TEMPORARY TABLE bench_pedido AS SELECT * FROM nuvra_ven.pedido "
                           "WHERE sequencial_pedido = $1"),
            {modelo});
    db.exec(QStringLiteral("UPDATE bench_pedido SET sequencial_pedido = $1, numero_pedido = $1, "
                           "situacao = 'A', fechado = 0, data_emissao = $2, data_criacao = $2, "
                           "data_entrega = $2, data_faturamento = NULL, "
                           "sequencial_romaneio = NULL, pedido_cliente = 'BENCH', "
                           "usuario_digitacao = 'GERENTE', sequencial_tabela_preco = $3, "
                           "sequencial_condicao_pagamento = (SELECT "
                           "min(cp.sequencial_condicao_pagamento) FROM "
                           "nuvra_ven.condicao_pagamento cp WHERE EXISTS (SELECT 1 FROM "
                           "nuvra_ven.parcela_condicao pc WHERE pc.sequencial_condicao_pagamento "
                           "= cp.sequencial_condicao_pagamento) AND NOT EXISTS (SELECT 1 FROM "
                           "nuvra_ven.condicao_pagamento o WHERE o.codigo_condicao_pagamento = "
                           "cp.codigo_condicao_pagamento AND o.sequencial_condicao_pagamento <> "
                           "cp.sequencial_condicao_pagamento))"),
            {erp::Value(pedido), erp::Value(QDateTime(Hoje, QTime())), tabela});
    db.exec(QStringLiteral("INSERT INTO nuvra_ven.pedido SELECT * FROM bench_pedido"));
    db.exec(QStringLiteral("DROP TABLE bench_pedido"));
    // The 21 most sold products: the first 20 are the order's, the last is the one added.
    const erp::db::Result produtos
        = db.exec(QStringLiteral(
                      "SELECT p.sequencial_produto, p.codigo_produto FROM nuvra_ven.produto p "
                      "WHERE p.sequencial_produto < 500000000 ORDER BY p.sequencial_produto "
                      "LIMIT $1"),
                  {ItensDoPedido + 1});
    if (produtos.rowCount() != ItensDoPedido + 1)
        throw std::runtime_error("the demo has too few products");
    for (int i = 0; i < ItensDoPedido; ++i)
        db.exec(QStringLiteral("INSERT INTO nuvra_ven.item_pedido (sequencial_pedido, "
                               "sequencial_produto, quantidade, valor_unitario, "
                               "valor_unitario_tabela, expedido, quantidade_expedido) "
                               "VALUES ($1, $2, 10, 12, 12, 0, 0)"),
                {erp::Value(pedido), produtos.value(i, 0)});
    *produtoNovo = produtos.value(ItensDoPedido, 1).toInt();
    db.exec(QStringLiteral(
                "INSERT INTO nuvra_ven.item_preco (sequencial_tabela_preco, sequencial_produto, "
                "preco, preco_minimo, preco_maximo) SELECT p.sequencial_tabela_preco, "
                "pr.sequencial_produto, 12, 8, 20 FROM nuvra_ven.pedido p CROSS JOIN "
                "nuvra_ven.produto pr WHERE p.sequencial_pedido = $1 AND pr.sequencial_produto = "
                "ANY($2::numeric[]) ON CONFLICT DO NOTHING"),
            {erp::Value(pedido), erp::Value(QStringLiteral("{%1}").arg([&] {
                 QStringList chaves;
                 for (int i = 0; i < produtos.rowCount(); ++i)
                     chaves << produtos.value(i, 0).toString();
                 return chaves.join(QLatin1Char(','));
             }()))});
    db.exec(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco_representante "
                           "(codigo_representante, sequencial_tabela_preco) SELECT "
                           "codigo_representante, sequencial_tabela_preco FROM nuvra_ven.pedido "
                           "WHERE sequencial_pedido = $1 ON CONFLICT DO NOTHING"),
            {erp::Value(pedido)});
    db.exec(QStringLiteral("INSERT INTO nuvra_ven.linha_representante (codigo_representante, "
                           "sequencial_linha) SELECT DISTINCT p.codigo_representante, "
                           "pr.sequencial_linha FROM nuvra_ven.pedido p CROSS JOIN "
                           "nuvra_ven.produto pr WHERE p.sequencial_pedido = $1 "
                           "ON CONFLICT DO NOTHING"),
            {erp::Value(pedido)});
    // What the order's save checks ask of its customer and agent, as an order typed by hand has
    // it: an address with a postal code, a credit situation that takes the order's condition, the
    // customer, region, species and category among the agent's.
    const std::vector<erp::Value> chave{erp::Value(pedido)};
    db.exec(QStringLiteral(
        "WITH c AS (INSERT INTO nuvra_fin.cidade (descricao, uf, codigo_municipio_ibge) SELECT "
        "'CIDADE BENCH', 'SP', 3550308 WHERE NOT EXISTS (SELECT 1 FROM nuvra_fin.cep WHERE cep = "
        "'01001-000') RETURNING id_cidade) INSERT INTO nuvra_fin.cep (cep, codigo_cidade) SELECT "
        "'01001-000', id_cidade FROM c"));
    db.exec(QStringLiteral("UPDATE nuvra_fin.cliente SET cep = '01001000', "
                           "sequencial_situacao_cliente = 900000001 WHERE codigo_cliente = (SELECT "
                           "codigo_cliente FROM nuvra_ven.pedido WHERE sequencial_pedido = $1)"),
            chave);
    db.exec(QStringLiteral(
                "UPDATE nuvra_ven.entidade SET cep = '01001-000' WHERE id_entidade = "
                "(SELECT c.id_entidade FROM nuvra_fin.cliente c JOIN nuvra_ven.pedido p "
                "ON p.codigo_cliente = c.codigo_cliente WHERE p.sequencial_pedido = $1)"),
            chave);
    db.exec(QStringLiteral("INSERT INTO nuvra_fin.condicao_situacao (sequencial_situacao_cliente, "
                           "sequencial_condicao_pagamento) SELECT 900000001, "
                           "sequencial_condicao_pagamento FROM nuvra_ven.pedido WHERE "
                           "sequencial_pedido = $1 AND NOT EXISTS (SELECT 1 FROM "
                           "nuvra_fin.condicao_situacao cs WHERE cs.sequencial_situacao_cliente = "
                           "900000001 AND cs.sequencial_condicao_pagamento = "
                           "pedido.sequencial_condicao_pagamento)"),
            chave);
    db.exec(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca_repres (codigo_representante, "
                           "id_especie_cobranca) SELECT codigo_representante, id_especie_cobranca "
                           "FROM nuvra_ven.pedido WHERE sequencial_pedido = $1 AND "
                           "id_especie_cobranca IS NOT NULL ON CONFLICT DO NOTHING"),
            chave);
    db.exec(QStringLiteral("INSERT INTO nuvra_ven.categoria_pedido_representante "
                           "(codigo_representante, sequencial_categoria_pedido) SELECT "
                           "codigo_representante, sequencial_categoria_pedido FROM "
                           "nuvra_ven.pedido WHERE sequencial_pedido = $1 AND "
                           "sequencial_categoria_pedido IS NOT NULL ON CONFLICT DO NOTHING"),
            chave);
    db.exec(QStringLiteral("INSERT INTO nuvra_fin.cliente_representante (codigo_cliente, "
                           "codigo_representante) SELECT codigo_cliente, codigo_representante "
                           "FROM nuvra_ven.pedido WHERE sequencial_pedido = $1 AND NOT EXISTS "
                           "(SELECT 1 FROM nuvra_fin.cliente_representante cr WHERE "
                           "cr.codigo_cliente = pedido.codigo_cliente AND "
                           "cr.codigo_representante = pedido.codigo_representante)"),
            chave);
    db.exec(QStringLiteral("INSERT INTO nuvra_fin.regiao_representante (sequencial_regiao_venda, "
                           "codigo_representante) SELECT sequencial_regiao_venda, "
                           "codigo_representante FROM nuvra_ven.pedido WHERE sequencial_pedido = "
                           "$1 AND sequencial_regiao_venda IS NOT NULL ON CONFLICT DO NOTHING"),
            chave);
    db.exec(QStringLiteral("ANALYZE"));
    db.exec(QStringLiteral("SET SESSION AUTHORIZATION \"GERENTE\""));
    return pedido;
}

/// The order back to its 20 items after a run: the added item goes (as the owner, outside the
/// timed steps).
void desfazItem(erp::db::Database &db, qint64 pedido)
{
    db.exec(QStringLiteral("RESET SESSION AUTHORIZATION"));
    db.exec(QStringLiteral("DELETE FROM nuvra_ven.item_pedido WHERE sequencial_item_pedido IN "
                           "(SELECT sequencial_item_pedido FROM nuvra_ven.item_pedido WHERE "
                           "sequencial_pedido = $1 ORDER BY sequencial_item_pedido OFFSET $2)"),
            {erp::Value(pedido), erp::Value(ItensDoPedido)});
    db.exec(QStringLiteral("UPDATE nuvra_ven.pedido SET fechado = 0 WHERE sequencial_pedido = $1"),
            {erp::Value(pedido)});
    db.exec(QStringLiteral("SET SESSION AUTHORIZATION \"GERENTE\""));
}

/// One size: its database and connection, its order, and what its runs measured.
struct Tamanho
{
    int itens = 0;
    Conexao conexao;
    qint64 pedido = 0;
    qint64 produtoNovo = 0;
    std::vector<double> tempos[Passos];
    quint64 comandos[Passos] = {};
    std::vector<QString> sql[Passos]; ///< the statements of each step of the last run
};

/// The database of one size (the bench database's name and the size), brought to the current
/// schema, with its demo data and the bench's order; the connection goes on as GERENTE on
/// company 1. A database that is new gets the smallest size first, so that the generator plans
/// the big one against tables that have statistics.
void prepara(erp::db::Database &db, Tamanho &t, int menor)
{
    const QString banco = nomeBanco(QStringLiteral("nuvra_bench")) + QLatin1Char('_')
                          + QString::number(t.itens);
    preparaBanco(banco, QStringLiteral(ERP_DB_DIR));
    t.conexao.reset(conecta(banco));
    db.adoptHandle(t.conexao.get());
    limpa(db);
    if (t.itens > menor
        && db.exec(QStringLiteral("SELECT count(*) FROM nuvra_ven.item_pedido")).value(0, 0).toInt()
               < menor)
        geraDemo(db, menor);
    geraDemo(db, t.itens);
    t.pedido = preparaPedido(db, &t.produtoNovo);
    db.exec(QStringLiteral("SELECT set_config('nuvra.empresa', '1', false)"));
    db.releaseHandle();
}

/// One run of the user's steps on a size's database; `dialogos` answers the questions. Returns
/// the messages shown.
QStringList roda(erp::db::Database &db, Tamanho &t, erp::ui::ScriptedDialogs &dialogos)
{
    db.adoptHandle(t.conexao.get());
    std::unique_ptr<TF_DigitacaoPedido> lista(erp::ui::create<TF_DigitacaoPedido>(nullptr));
    lista->showForm();
    QCoreApplication::processEvents();
    lista->SelecionaEmpresa(erp::Value(1));
    lista->ComboCampo->setCurrentIndex(0);
    lista->ComboCampoCloseUp();
    lista->ComboOperador->setCurrentText(QStringLiteral("="));

    int passoAtual = -1;
    db.onStatement = [&](const QString &sql) {
        if (passoAtual >= 0)
            t.sql[passoAtual].push_back(sql.simplified().left(160));
    };
    QElapsedTimer relogio;
    double inicio = 0;
    quint64 comandosInicio = 0;
    const auto comeca = [&](Passo p) {
        passoAtual = p;
        t.sql[p].clear();
        comandosInicio = db.statementsSent();
        inicio = relogio.nsecsElapsed() / 1e6;
    };
    const auto termina = [&](Passo p) {
        t.tempos[p].push_back(relogio.nsecsElapsed() / 1e6 - inicio);
        t.comandos[p] = db.statementsSent() - comandosInicio;
        passoAtual = -1;
    };

    dialogos.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [&](QWidget *w) {
        auto &d = *static_cast<TF_DigitacaoPedidoDetalheProduto *>(w);
        erp::db::Query &item = *d.MainTable;
        item.fieldByName(QStringLiteral("CODIGO_PRODUTO")).setValue(erp::Value(t.produtoNovo));
        d.MostraItem();
        d.Codigo_ProdutoExit();
        item.fieldByName(QStringLiteral("QUANTIDADE")).setValue(erp::Value(5));
        item.fieldByName(QStringLiteral("VALOR_UNITARIO")).setValue(erp::Value(12.5));
        d.MostraItem();
        d.B_GravaClick();
        return erp::ui::Result::Ok;
    });
    dialogos.onModal(QStringLiteral("F_DigitacaoPedidoDetalhe"), [&](QWidget *w) {
        termina(Abre);
        auto &j = *static_cast<TF_DigitacaoPedidoDetalhe *>(w);
        comeca(AdicionaItem);
        j.B_AdicionaClick();
        termina(AdicionaItem);
        if (j.Q_Item_Pedido->recordCount() != ItensDoPedido + 1)
            throw std::runtime_error("the item window saved no item");
        comeca(GravaCabecalho);
        j.Cabecalho()
            .fieldByName(QStringLiteral("PEDIDO_CLIENTE"))
            .setValue(erp::Value(QStringLiteral("BENCH %1").arg(t.tempos[Abre].size())));
        j.B_Grava->Click();
        termina(GravaCabecalho);
        comeca(Sai);
        return erp::ui::Result::Ok;
    });

    dialogos.clearRecords();
    const std::size_t antes = t.tempos[Sai].size();
    lista->Word_Search->setText(QString::number(t.pedido));
    int tecla = Qt::Key_Return;
    relogio.start();
    comeca(Abre);
    try {
        lista->Word_SearchKeyDown(tecla);
        termina(Sai);
    } catch (const erp::Abort &) {
    }
    db.onStatement = nullptr;
    QStringList mensagens;
    for (const erp::ui::Message &m : dialogos.messages())
        mensagens << m.text.simplified();
    // A step that a message stopped is no measure.
    if (dialogos.modalRuns().size() != 2 || t.tempos[Sai].size() == antes)
        throw std::runtime_error(QStringLiteral("the order window or the item window did not run "
                                                "its steps on %1 items (windows run: %2; orders "
                                                "listed: %3; messages: %4)")
                                     .arg(t.itens)
                                     .arg(dialogos.modalRuns().join(QLatin1Char(' ')))
                                     .arg(lista->MainTable->recordCount())
                                     .arg(mensagens.join(QStringLiteral(" | ")))
                                     .toStdString());
    lista.reset();
    desfazItem(db, t.pedido);
    db.releaseHandle();
    return mensagens;
}

/// Every size prepared, then a warm-up run and the measured runs, the sizes taking turns in each
/// round so that a busy moment of the machine weighs on all of them alike; medians.
void medeTodos(erp::db::Database &db, const std::vector<int> &itens)
{
    std::vector<std::unique_ptr<Tamanho>> tamanhos;
    const int menor = *std::min_element(itens.begin(), itens.end());
    for (int n : itens) {
        tamanhos.push_back(std::make_unique<Tamanho>());
        tamanhos.back()->itens = n;
        prepara(db, *tamanhos.back(), menor);
    }

    erp::ui::ScriptedDialogs dialogos;
    erp::ui::ScopedDialogs emUso(&dialogos);
    dialogos.setMessageHandler([](const erp::ui::Message &m) {
        return m.buttons.contains(erp::ui::Result::No) ? erp::ui::Result::No : erp::ui::Result::Ok;
    });
    for (auto &t : tamanhos) {
        for (const QString &m : roda(db, *t, dialogos))
            std::printf("  %d items, message: %s\n", t->itens, m.toUtf8().constData());
        for (auto &tempos : t->tempos)
            tempos.clear();
    }
    for (int i = 0; i < Repeticoes; ++i)
        for (auto &t : tamanhos)
            roda(db, *t, dialogos);

    const bool listaSql = !qEnvironmentVariableIsEmpty("ERP_BENCH_SQL");
    for (auto &t : tamanhos) {
        std::printf("%d items:\n", t->itens);
        for (int p = 0; p < Passos; ++p) {
            std::printf("  %-40s %9.1f ms  %4llu statements\n",
                        NomesPassos[p],
                        mediana(t->tempos[p]),
                        static_cast<unsigned long long>(t->comandos[p]));
            if (listaSql)
                for (const QString &sql : t->sql[p])
                    std::printf("      %s\n", sql.toUtf8().constData());
        }
    }
    const Tamanho &base = *tamanhos.front();
    for (std::size_t i = 1; i < tamanhos.size(); ++i) {
        const Tamanho &t = *tamanhos[i];
        std::printf("%d items against %d (goal <= 1.3 each; statements the same):\n",
                    t.itens,
                    base.itens);
        for (int p = 0; p < Passos; ++p)
            std::printf("  %-40s %5.2f  (%llu / %llu statements)\n",
                        NomesPassos[p],
                        mediana(t.tempos[p]) / mediana(base.tempos[p]),
                        static_cast<unsigned long long>(t.comandos[p]),
                        static_cast<unsigned long long>(base.comandos[p]));
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const auto mede = [](erp::db::Database &db, const std::vector<int> &tamanhos) {
        erp::ui::ScopedClocks relogios(erp::ui::fixedClock(QDateTime(Hoje, QTime(12, 0))),
                                       erp::ui::fixedClock(QDateTime(Hoje, QTime(12, 0))));
        // Each size works on a database of its own; the bench database stays adopted outside.
        PGconn *propria = db.handle();
        db.releaseHandle();
        try {
            medeTodos(db, tamanhos);
        } catch (...) {
            db.releaseHandle();
            db.adoptHandle(propria);
            throw;
        }
        db.adoptHandle(propria);
    };
    std::vector<char *> argumentos(argv, argv + argc);
    static char dezMil[] = "10000";
    static char umMilhao[] = "1000000";
    if (argc == 1) {
        argumentos.push_back(dezMil);
        argumentos.push_back(umMilhao);
    }
    int n = int(argumentos.size());
    return executa(n, argumentos.data(), "bench_pedido", mede);
}
