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
// Runs on a database of its own in the cluster the PG* variables name (nuvra_bench unless
// ERP_BENCH_DB says otherwise), created and brought to the current schema when needed, so the
// tests' database is never touched. Sizes are item rows; the default is 10000 and 1000000.
// ERP_BENCH_SQL=1 lists the statements of each step (of the last run) at every size.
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

#include <cstdio>
#include <map>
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

/// What one size measured: the median time and the statements of each step.
struct Medida
{
    int itens = 0;
    double ms[Passos] = {};
    quint64 comandos[Passos] = {};
};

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

Medida mede(erp::db::Database &db, int itens)
{
    limpa(db);
    geraDemo(db, itens);
    qint64 produtoNovo = 0;
    const qint64 pedido = preparaPedido(db, &produtoNovo);
    db.exec(QStringLiteral("SELECT set_config('nuvra.empresa', '1', false)"));

    erp::ui::ScriptedDialogs dialogos;
    erp::ui::ScopedDialogs emUso(&dialogos);
    dialogos.setMessageHandler([](const erp::ui::Message &m) {
        return m.buttons.contains(erp::ui::Result::No) ? erp::ui::Result::No : erp::ui::Result::Ok;
    });

    std::unique_ptr<TF_DigitacaoPedido> lista(erp::ui::create<TF_DigitacaoPedido>(nullptr));
    lista->showForm();
    QCoreApplication::processEvents();
    lista->SelecionaEmpresa(erp::Value(1));
    lista->ComboCampo->setCurrentIndex(0);
    lista->ComboCampoCloseUp();
    lista->ComboOperador->setCurrentText(QStringLiteral("="));

    // Statement texts of the running step, when asked for.
    const bool listaSql = !qEnvironmentVariableIsEmpty("ERP_BENCH_SQL");
    std::vector<QString> sqlDoPasso[Passos];
    int passoAtual = -1;
    if (listaSql)
        db.onStatement = [&](const QString &sql) {
            if (passoAtual >= 0)
                sqlDoPasso[passoAtual].push_back(sql.simplified().left(160));
        };

    QElapsedTimer relogio;
    double inicio = 0;
    quint64 comandosInicio = 0;
    std::vector<double> tempos[Passos];
    quint64 comandos[Passos] = {};
    const auto comeca = [&](Passo p) {
        passoAtual = p;
        sqlDoPasso[p].clear();
        comandosInicio = db.statementsSent();
        inicio = relogio.nsecsElapsed() / 1e6;
    };
    const auto termina = [&](Passo p) {
        tempos[p].push_back(relogio.nsecsElapsed() / 1e6 - inicio);
        comandos[p] = db.statementsSent() - comandosInicio;
        passoAtual = -1;
    };

    dialogos.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [&](QWidget *w) {
        auto &d = *static_cast<TF_DigitacaoPedidoDetalheProduto *>(w);
        erp::db::Query &item = *d.MainTable;
        item.fieldByName(QStringLiteral("CODIGO_PRODUTO")).setValue(erp::Value(produtoNovo));
        d.MostraItem();
        d.Codigo_ProdutoExit();
        item.fieldByName(QStringLiteral("QUANTIDADE")).setValue(erp::Value(5));
        item.fieldByName(QStringLiteral("VALOR_UNITARIO")).setValue(erp::Value(12.5));
        d.MostraItem();
        d.B_GravaClick();
        return erp::ui::Result::Ok;
    });
    int rodada = 0;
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
            .setValue(erp::Value(QStringLiteral("BENCH %1").arg(++rodada)));
        j.B_Grava->Click();
        termina(GravaCabecalho);
        comeca(Sai);
        return erp::ui::Result::Ok;
    });

    const auto usuario = [&] {
        lista->Word_Search->setText(QString::number(pedido));
        int tecla = Qt::Key_Return;
        relogio.start();
        comeca(Abre);
        lista->Word_SearchKeyDown(tecla);
        termina(Sai);
        desfazItem(db, pedido);
    };

    // One warm-up run, whose messages are printed: a step that a message stopped is no measure.
    dialogos.clearRecords();
    try {
        usuario();
    } catch (const erp::Abort &) {
    }
    for (const erp::ui::Message &m : dialogos.messages())
        std::printf("  message: %s\n", m.text.simplified().toUtf8().constData());
    if (dialogos.modalRuns().size() != 2 || tempos[Sai].empty())
        throw std::runtime_error(QStringLiteral("the order window or the item window did not run "
                                                "its steps (windows run: %1; orders listed: %2)")
                                     .arg(dialogos.modalRuns().join(QLatin1Char(' ')))
                                     .arg(lista->MainTable->recordCount())
                                     .toStdString());

    for (auto &t : tempos)
        t.clear();
    for (int i = 0; i < Repeticoes; ++i)
        usuario();
    db.onStatement = nullptr;
    lista.reset();

    Medida m;
    m.itens = itens;
    for (int p = 0; p < Passos; ++p) {
        m.ms[p] = mediana(tempos[p]);
        m.comandos[p] = comandos[p];
        std::printf("  %-40s %9.1f ms  %4llu statements\n",
                    NomesPassos[p],
                    m.ms[p],
                    static_cast<unsigned long long>(m.comandos[p]));
        if (listaSql)
            for (const QString &sql : sqlDoPasso[p])
                std::printf("      %s\n", sql.toUtf8().constData());
    }
    std::fflush(stdout);
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    const auto medeTodos = [](erp::db::Database &db, const std::vector<int> &tamanhos) {
        erp::ui::ScopedClocks relogios(erp::ui::fixedClock(QDateTime(Hoje, QTime(12, 0))),
                                       erp::ui::fixedClock(QDateTime(Hoje, QTime(12, 0))));
        std::vector<Medida> medidas;
        for (int itens : tamanhos)
            medidas.push_back(mede(db, itens));
        const Medida &base = medidas.front();
        for (std::size_t i = 1; i < medidas.size(); ++i) {
            std::printf("%d items against %d (goal <= 1.3 each; statements the same):\n",
                        medidas[i].itens,
                        base.itens);
            for (int p = 0; p < Passos; ++p)
                std::printf("  %-40s %5.2f  (%llu / %llu statements)\n",
                            NomesPassos[p],
                            medidas[i].ms[p] / base.ms[p],
                            static_cast<unsigned long long>(medidas[i].comandos[p]),
                            static_cast<unsigned long long>(base.comandos[p]));
        }
        std::fflush(stdout);
    };
    std::vector<char *> argumentos(argv, argv + argc);
    static char dezMil[] = "10000";
    static char umMilhao[] = "1000000";
    if (argc == 1) {
        argumentos.push_back(dezMil);
        argumentos.push_back(umMilhao);
    }
    int n = int(argumentos.size());
    return executa(n, argumentos.data(), "bench_pedido", medeTodos);
}
