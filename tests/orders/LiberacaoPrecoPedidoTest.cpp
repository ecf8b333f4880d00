// The order window's price release of an item: the hidden release list, the release editor
// filled from the item, and the order's items after it.

#include "PedidoFixture.h"

#include "db/Query.h"
#include "forms/BaseForms.h"
#include "price_release/U_LiberacaoPreco.h"
#include "price_release/U_LiberacaoPrecoDetalhe.h"
#include "ui/Form.h"
#include "ui/Handlers.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

namespace erp::test {
namespace {

// Drives btnLiberarPrecoVendaClick on a real order window and checks both the editor it opens and
// the rows left in nuvra_ven.liberacao_preco. Tests put an order and an item in the database, open
// the window through janela or aberta, make the item current and then call libera, which inspects
// the editor from inside its modal run. Data must be written before the window is opened on it.
// The release list and editor are reached through the globals F_LiberacaoPreco and
// F_LiberacaoPrecoDetalhe, which live as long as the order window. pedidoAberto carries the
// order's key between the tests and the helpers.
class LiberacaoPedidoTest : public PedidoTest
{
protected:
    // The base set-up has to run first, because the price, the band and the message handler build
    // on its user, its price table and m_dialogs.
    void SetUp() override
    {
        PedidoTest::SetUp();
        // The order's table prices the product at 10.00; the user's band allows 0 to 10 %.
        sql(QStringLiteral("INSERT INTO nuvra_ven.item_preco (sequencial_tabela_preco, "
                           "sequencial_produto, preco) VALUES ($1, $2, 10)"),
            {tabelaPadrao, produtoUnidade});
        // The upper bound is chosen to meet the tests' usual item: 9.00 against a table price of
        // 10.00 is a 10 % reduction, exactly on the edge of this band.
        faixa(c->usuario, 0, 10);
        // Questions that offer No are answered No and plain notices Ok, so closing an editor with
        // an unsaved release does not stop a test. A test that needs the question itself has to
        // read it from m_dialogs.messages().
        m_dialogs.setMessageHandler([](const ui::Message &m) {
            return m.buttons.contains(ui::Result::No) ? ui::Result::No : ui::Result::Ok;
        });
    }

    // Creates a band in percent and binds it to one user. The key returned by the first insert
    // feeds the second, so two calls give two separate bands even when the limits are equal.
    void faixa(const QString &usuario, double minimo, double maximo)
    {
        const Value id = sql(QStringLiteral(
                                 "INSERT INTO nuvra_ven.faixa_liberacao_preco "
                                 "(percentual_minimo, percentual_maximo) VALUES ($1, $2) "
                                 "RETURNING id_faixa_liberacao_preco"),
                             {minimo, maximo});
        sql(QStringLiteral("INSERT INTO nuvra_ven.faixa_liberacao_preco_user "
                           "(id_faixa_liberacao_preco, usuario) VALUES ($1, $2)"),
            {id, usuario});
    }

    /// An open order with one item at `valor`; the window on it, the item current.
    TF_DigitacaoPedidoDetalhe &aberta(double valor, qint64 *chaveItem = nullptr)
    {
        // The order is left open (fechado = 0), and its key goes to the member so that
        // aguardando() can find it after this method returns.
        Pedido p;
        p.fechado = 0;
        pedidoAberto = pedido(p);
        const qint64 i = item(pedidoAberto, 10, valor);
        // Fixes the item's own table price at 10, so that `valor` alone decides whether it is
        // below the table: 9 is, 10 is not. It runs before janela() so that the window reads the
        // finished row.
        sql(QStringLiteral("UPDATE nuvra_ven.item_pedido SET valor_unitario_tabela = 10 "
                           "WHERE sequencial_item_pedido = $1"),
            {i});
        if (chaveItem)
            *chaveItem = i;
        TF_DigitacaoPedidoDetalhe &j = janela(pedidoAberto);
        // EXPECT is used because the ASSERT macros of GoogleTest return without a value and cannot
        // stand in a method that returns a reference.
        EXPECT_TRUE(j.Q_Item_Pedido->locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(i)}));
        return j;
    }

    /// Clicks the command; `naJanela` sees the release editor while it is open (and may save).
    /// Returns whether the editor opened.
    bool libera(TF_DigitacaoPedidoDetalhe &j,
                const std::function<void(TF_LiberacaoPrecoDetalhe &)> &naJanela = {})
    {
        // Stays false when the command refuses before the editor is reached, since the handler
        // below then does not run.
        bool abriu = false;
        // The handler is registered before the click because the command runs the editor modally
        // and returns after it has closed. The cast relies on this window name belonging to
        // TF_LiberacaoPrecoDetalhe.
        m_dialogs.onModal(QStringLiteral("F_LiberacaoPrecoDetalhe"), [&](QWidget *w) {
            abriu = true;
            auto &d = *static_cast<TF_LiberacaoPrecoDetalhe *>(w);
            if (naJanela)
                ui::guard([&] { naJanela(d); });
            // The modal run ends in Cancel even if `naJanela` has saved, so a release is stored
            // only when the callback itself clicks B_Grava.
            return ui::Result::Cancel;
        });
        ui::guard([&] { j.btnLiberarPrecoVendaClick(); });
        // Whether the editor opened or not, the command must leave no order data behind in it:
        // either the editor does not exist or its vLiberacaoTelaPedido is empty.
        EXPECT_TRUE(F_LiberacaoPrecoDetalhe == nullptr
                    || F_LiberacaoPrecoDetalhe->vLiberacaoTelaPedido.empty());
        return abriu;
    }

    // Reads a field of the release list's current row, which is the row being edited while the
    // editor is open. F_LiberacaoPreco must exist, so an order window has to be open. Names are
    // converted from UTF-8 because some, such as "Preço Liberado", have accents.
    static Value linha(const char *campo)
    {
        return F_LiberacaoPreco->MainTable->fieldByName(QString::fromUtf8(campo)).value();
    }

    // Counts by the test's own company, so that releases of other companies in the database do not
    // disturb the expected numbers.
    qint64 liberacoes()
    {
        return sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.liberacao_preco "
                                  "WHERE codigo_empresa = $1"),
                   {c->empresa})
            .toInt();
    }

    // Writes a release straight into the table, past the editor, and returns its key. It has the
    // order's usual client, agent, table and product, a previous price of 10 and the test's day as
    // due date, so it is a candidate for the item under test. A null `item` makes it a free
    // release; otherwise it is bound to that item key.
    qint64 liberacao(double liberado, const Value &item, double quantidade = 0)
    {
        return sql(QStringLiteral(
                       "INSERT INTO nuvra_ven.liberacao_preco (codigo_cliente, codigo_empresa, "
                       "codigo_representante, sequencial_tabela_preco, sequencial_produto, "
                       "preco_anterior, preco_liberado, data_vencimento, peso_minimo_liberacao, "
                       "sequencial_item_pedido, usuario, altera_comissao, altera_preco_custo, "
                       "venda_liberada, liberado_preco_fora_alcada, rede) VALUES ($1, $2, $3, $4, "
                       "$5, 10, $6, $7, $8, $9, 'OUTRO', 0, 0, 0, 0, 0) RETURNING "
                       "id_liberacao_preco"),
                   {c->clientePadrao,
                    c->empresa,
                    c->representantePadrao,
                    tabelaPadrao,
                    produtoUnidade,
                    liberado,
                    QDateTime(c->dia, QTime()),
                    quantidade,
                    item})
            .toInt();
    }

    /// Items of the order below their table price that no release clears.
    qint64 aguardando()
    {
        return sql(QStringLiteral(
                       "SELECT "
                       "nuvra_ven.pkg_item_pedido__aguardando_liberacao_preco(p.sequencial_pedido, "
                       "p.sequencial_tabela_preco, p.codigo_empresa, p.codigo_cliente, "
                       "p.sequencial_condicao_pagamento, p.data_emissao, null, "
                       "p.codigo_representante, null, null, p.quantidade_prevista) "
                       "FROM nuvra_ven.pedido p WHERE p.sequencial_pedido = $1"),
                   {pedidoAberto})
            .toInt();
    }

    /// Runs one case of a table and undoes what it wrote, the windows with it.
    void emCaso(const std::function<void()> &caso)
    {
        // An empty private type used as the exception that forces the rollback. Since nothing else
        // throws it, the catch below swallows no real error, which goes on to the caller.
        struct Desfaz
        {};
        try {
            DataBase().transact([&] {
                caso();
                throw Desfaz{};
            });
        } catch (const Desfaz &) {
        }
        // The windows still hold rows that the rollback has removed, so they are dropped here and
        // the next case opens its own.
        janelaAberta.reset();
        lista.reset();
    }

    // Key of the order under test, 0 until a test or aberta() sets it. aguardando() and the
    // `prevista` helper of the edge cases read it, so it must be set before they are called.
    qint64 pedidoAberto = 0;
};

// Follows one release through its life: the item waits at 9 against 10, the editor proposes 10 and
// 9, the save stores them bound to the item, the price list answers 9, and a second click edits
// that row instead of adding another.
TEST_F(LiberacaoPedidoTest, AnItemBelowTheTableIsReleasedBoundToItAndFoundAgain)
{
    qint64 chaveItem = 0;
    TF_DigitacaoPedidoDetalhe &j = aberta(9, &chaveItem);
    EXPECT_EQ(aguardando(), 1);
    EXPECT_TRUE(libera(j, [&](TF_LiberacaoPrecoDetalhe &d) {
        EXPECT_EQ(F_LiberacaoPreco->MainTable->state(), db::DataSetState::Insert);
        EXPECT_DOUBLE_EQ(linha("Preço Anterior").toDouble(), 10);
        EXPECT_DOUBLE_EQ(linha("Preço Liberado").toDouble(), 9);
        EXPECT_EQ(linha("CODIGO_CLIENTE").toInt(), c->clientePadrao);
        EXPECT_EQ(linha("CODIGO_REPRESENTANTE").toInt(), c->representantePadrao);
        EXPECT_EQ(linha("SEQUENCIAL_ITEM_PEDIDO").toInt(), chaveItem);
        EXPECT_TRUE(linha("SEQUENCIAL_CONDICAO_PAGAMENTO").isNull()); // a one-price table
        EXPECT_DOUBLE_EQ(linha("PESO_MINIMO_LIBERACAO").toDouble(), 0);
        EXPECT_FALSE(d.DBEdit3->isEnabled());
        EXPECT_TRUE(d.DBEdit4->isEnabled());
        EXPECT_FALSE(d.B_Novo->isEnabled());
        // Saves from inside the modal run; without this click the Cancel that libera returns would
        // leave no row for the checks below.
        d.B_Grava->Click();
    }));
    const db::Result r
        = DataBase().exec(QStringLiteral(
                              "SELECT id_liberacao_preco, preco_anterior, preco_liberado, usuario, "
                              "liberado_preco_fora_alcada, sequencial_item_pedido "
                              "FROM nuvra_ven.liberacao_preco WHERE codigo_empresa = $1"),
                          {c->empresa});
    // Fatal on purpose, because the reads that follow, and the key compared at the second click,
    // need row 0.
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_DOUBLE_EQ(r.value(0, 1).toDouble(), 10);
    EXPECT_DOUBLE_EQ(r.value(0, 2).toDouble(), 9);
    EXPECT_EQ(r.value(0, 3).toString(), c->usuario);
    // From 10 to 9 is 10 %, still inside the user's band of 0 to 10 %, so the release is not
    // marked as beyond it.
    EXPECT_EQ(r.value(0, 4).toInt(), 0);
    EXPECT_EQ(r.value(0, 5).toInt(), chaveItem);
    // The price list applies the release and the order no longer waits for one.
    EXPECT_DOUBLE_EQ(
        sql(QStringLiteral("SELECT preco_minimo FROM nuvra_ven.pkg_tabela_preco__ppl_tabela_preco("
                           "$1, $2, $3, $4, null, $5, null, null, $6, null, null, 0, 0, $7, null)"),
            {tabelaPadrao,
             produtoUnidade,
             c->empresa,
             c->clientePadrao,
             QDateTime(c->dia, QTime()),
             c->representantePadrao,
             chaveItem})
            .toDouble(),
        9);
    EXPECT_EQ(aguardando(), 0);
    // A second click opens the same release, its keys read-only.
    ASSERT_TRUE(
        j.Q_Item_Pedido->locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(chaveItem)}));
    EXPECT_TRUE(libera(j, [&](TF_LiberacaoPrecoDetalhe &d) {
        EXPECT_EQ(F_LiberacaoPreco->MainTable->state(), db::DataSetState::Edit);
        EXPECT_EQ(linha("ID_LIBERACAO_PRECO").toInt(), r.value(0, 0).toInt());
        EXPECT_EQ(F_LiberacaoPreco->MainTable->recordCount(), 1);
        EXPECT_FALSE(d.DBEdit1->isEnabled());
    }));
    EXPECT_EQ(liberacoes(), 1);
}

// On an order negotiated as a whole, the item's release carries the order's quantity. Opened
// again from the item, on a table without quantity variation, it shows unchanged: cancelling
// asks nothing, saving keeps its quantity, and the next click finds the same release again.
TEST_F(LiberacaoPedidoTest, TheItemsReleaseOpenedAgainStaysItsOnlyOne)
{
    Pedido p;
    p.fechado = 0;
    pedidoAberto = pedido(p);
    const qint64 i = item(pedidoAberto, 10, 9);
    // With no negotiated quantity set, RESTANTE_MIX_PRODUTO is the items' quantity with a minus
    // sign. If it reads -10, `prevista` becomes 10, and storing that as the order's quantity
    // brings the remainder to 0, where the command is allowed.
    const double prevista = -coluna(pedidoAberto, QStringLiteral("RESTANTE_MIX_PRODUTO")).toDouble();
    ASSERT_GT(prevista, 0);
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET quantidade_prevista = $2 "
                       "WHERE sequencial_pedido = $1"),
        {pedidoAberto, prevista});
    sql(QStringLiteral("UPDATE nuvra_ven.tabela_preco SET tipo_qtde_negociada = 'P' "
                       "WHERE sequencial_tabela_preco = $1"),
        {tabelaPadrao});
    TF_DigitacaoPedidoDetalhe &j = janela(pedidoAberto);
    // Runs one click on the item, saving or cancelling, and returns the state in which the editor
    // found the list. The item is located anew because an earlier run may have moved the current
    // row.
    auto abre = [&](bool grava) {
        EXPECT_TRUE(j.Q_Item_Pedido->locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(i)}));
        // Messages pile up over the runs, so this mark limits the check below to those of the
        // present run. They are joined into one text so that a failure prints what was said.
        const int antes = int(m_dialogs.messages().size());
        db::DataSetState estado = db::DataSetState::Inactive;
        EXPECT_TRUE(libera(j, [&](TF_LiberacaoPrecoDetalhe &d) {
            estado = F_LiberacaoPreco->MainTable->state();
            EXPECT_DOUBLE_EQ(linha("PESO_MINIMO_LIBERACAO").toDouble(), prevista);
            if (grava)
                d.B_Grava->Click();
        }));
        QStringList mensagens;
        for (int m = antes; m < m_dialogs.messages().size(); ++m)
            mensagens << m_dialogs.messages()[m].text;
        EXPECT_EQ(mensagens.join(u'|').toStdString(), "");
        return estado;
    };
    // The order of the four runs matters. The first must save, or the others would find nothing to
    // edit; the cancel after each save shows that the stored release is found again and opens
    // unchanged.
    EXPECT_EQ(abre(true), db::DataSetState::Insert);
    EXPECT_EQ(abre(false), db::DataSetState::Edit);
    EXPECT_EQ(abre(true), db::DataSetState::Edit);
    EXPECT_EQ(abre(false), db::DataSetState::Edit);
    EXPECT_EQ(liberacoes(), 1);
    EXPECT_DOUBLE_EQ(sql(QStringLiteral("SELECT peso_minimo_liberacao FROM "
                                        "nuvra_ven.liberacao_preco WHERE codigo_empresa = $1"),
                         {c->empresa})
                         .toDouble(),
                     prevista);
}

// The item's 10 % reduction exceeds this user's 5 %. The warning does not keep the editor closed,
// but nothing is stored, as libera cancels it.
TEST_F(LiberacaoPedidoTest, AUserWithASmallerBandIsWarnedWhenTheEditorOpens)
{
    const QString vendedor = c->novoUsuario(true);
    faixa(vendedor, 0, 5);
    Pedido p;
    p.fechado = 0;
    pedidoAberto = pedido(p);
    item(pedidoAberto, 10, 9);
    TF_DigitacaoPedidoDetalhe &j = janela(pedidoAberto);
    // The user is switched after the window has been opened, so the right is tested at the click
    // itself. Clearing the records next makes the first message the command's own.
    c->comoUsuario(vendedor);
    m_dialogs.clearRecords();
    EXPECT_TRUE(libera(j));
    ASSERT_FALSE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(m_dialogs.messages().first().text,
              QStringLiteral("Usuário não tem permissão de liberação de preço de 10%"));
    EXPECT_EQ(liberacoes(), 0);
}

// Table of cases, each on a fresh order with one item at 9 and undone by emCaso before the next
// begins.
TEST_F(LiberacaoPedidoTest, TheCommandsEdgeCases)
{
    struct Caso
    {
        const char *nome;
        // Runs when the order and item exist but before the window opens, so the window already
        // sees what it writes.
        std::function<void(qint64 item)> antes;
        bool abre;
        // The first message that offers no No button; an empty text means that none may appear.
        const char *mensagem;
        // Optional check after the click, still inside the case's transaction, so it can count
        // rows that are about to be undone.
        std::function<void(qint64 item)> confere;
    };
    // Filled by the case with two releases and read in or after the loop, so both must outlive the
    // table, whose lambdas hold them by reference.
    qint64 livre = 0;
    qint64 doItem = 0;
    // The order's negotiated quantity that leaves `resta` of it to the items.
    auto prevista = [&](double resta) {
        // Turns the negative remainder of an order without a negotiated quantity into the quantity
        // its items use. If that is 10, a `resta` of 0.001 stores 10.001 and leaves just enough
        // for the command to refuse.
        const double fator = -coluna(pedidoAberto, QStringLiteral("RESTANTE_MIX_PRODUTO")).toDouble();
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET quantidade_prevista = $2 "
                           "WHERE sequencial_pedido = $1"),
            {pedidoAberto, fator + resta});
    };
    const Caso casos[] = {
        {"remaining mix quantity 0.001",
         [&](qint64) { prevista(0.001); },
         false,
         "Não é permitido lançar Liberação de Preço enquanto a quantidade restante for "
         "maior que zero",
         {}},
        {"remaining mix quantity 0, then cancelled",
         [&](qint64) { prevista(0); },
         true,
         "",
         [&](qint64) { EXPECT_EQ(liberacoes(), 0); }},
        {"another item's release is not this item's",
         [&](qint64) { liberacao(9.5, Value(c->chave())); },
         true,
         "",
         [&](qint64) { EXPECT_EQ(liberacoes(), 1); }},
        {"a release bound to the item comes before a free one",
         [&](qint64 i) {
             // The free release is written first and both fit the item, so finding the second one
             // shows that the binding decides.
             livre = liberacao(9.5, Value());
             doItem = liberacao(9.2, Value(i));
         },
         true,
         "",
         {}},
        {"inactive agent at take-over: nothing opens, nothing is pending",
         [&](qint64) {
             sql(QStringLiteral("UPDATE nuvra_ven.entidade SET ativa = 0 WHERE id_entidade = "
                                "(SELECT id_entidade FROM nuvra_fin.representante "
                                "WHERE codigo_representante = $1)"),
                 {c->representantePadrao});
         },
         false,
         "Atenção! Esse Agente encontra-se inativado no Sistema. Verificar o Cadastro de "
         "Entidades! ",
         [&](qint64) {
             // The refusal comes at take-over, so the hidden list must not be left in a started
             // insert that a later command would run into.
             EXPECT_NE(F_LiberacaoPreco->MainTable->state(), db::DataSetState::Insert);
             EXPECT_FALSE(F_LiberacaoPreco->MainTable->updatesPending());
         }},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        emCaso([&] {
            Pedido p;
            p.fechado = 0;
            pedidoAberto = pedido(p);
            const qint64 i = item(pedidoAberto, 10, 9);
            k.antes(i);
            TF_DigitacaoPedidoDetalhe &j = janela(pedidoAberto);
            j.Q_Item_Pedido->locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(i)});
            m_dialogs.clearRecords();
            db::DataSetState estado = db::DataSetState::Inactive;
            Value aberta;
            const bool abriu = libera(j, [&](TF_LiberacaoPrecoDetalhe &) {
                estado = F_LiberacaoPreco->MainTable->state();
                aberta = linha("ID_LIBERACAO_PRECO");
            });
            EXPECT_EQ(abriu, k.abre);
            // The question on closing the unsaved release is the cancel's, not a refusal.
            QString primeira;
            for (const ui::Message &m : m_dialogs.messages())
                if (primeira.isEmpty() && !m.buttons.contains(ui::Result::No))
                    primeira = m.text;
            EXPECT_EQ(primeira, QString::fromUtf8(k.mensagem));
            // The case is picked by the start of its name: renaming it would send it to the other
            // branch, which expects a new release in Insert.
            if (QString::fromUtf8(k.nome).startsWith(QStringLiteral("a release bound"))) {
                EXPECT_EQ(estado, db::DataSetState::Edit);
                EXPECT_EQ(aberta.toInt(), doItem);
            } else if (abriu) {
                EXPECT_EQ(estado, db::DataSetState::Insert);
            }
            // Calling an empty std::function throws, and some cases have no check of their own.
            if (k.confere)
                k.confere(i);
        });
    }
    EXPECT_NE(livre, 0);
}

// With no current item there is nothing to release: the click must neither open the editor nor
// show a message.
TEST_F(LiberacaoPedidoTest, AnOrderWithoutItemsDoesNothing)
{
    Pedido p;
    p.fechado = 0;
    pedidoAberto = pedido(p);
    TF_DigitacaoPedidoDetalhe &j = janela(pedidoAberto);
    m_dialogs.clearRecords();
    EXPECT_FALSE(libera(j));
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
}

// Emptying the company box after the window has opened leaves the order's company out of the
// choices, so the command must stop with one message instead of opening the editor for another
// company.
TEST_F(LiberacaoPedidoTest, AnOrderOfACompanyOutsideTheListOpensNothing)
{
    TF_DigitacaoPedidoDetalhe &j = aberta(9);
    // The list as it would be for a user who may not use the order's company.
    F_LiberacaoPreco->DBLookupComboBox1->clear();
    m_dialogs.clearRecords();
    EXPECT_FALSE(libera(j));
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(m_dialogs.messages().first().text,
              QStringLiteral("Liberação de preço não encontrada para a empresa do pedido."));
}

// Checks that the globals are set before the reset, so that the null values afterwards prove that
// closing the order window took both with it.
TEST_F(LiberacaoPedidoTest, BothListsAreGoneWithTheOrderWindow)
{
    aberta(9);
    EXPECT_NE(F_LiberacaoPreco, nullptr);
    EXPECT_NE(F_LiberacaoPrecoDetalhe, nullptr);
    EXPECT_FALSE(F_LiberacaoPreco->isVisible());
    janelaAberta.reset();
    EXPECT_EQ(F_LiberacaoPreco, nullptr);
    EXPECT_EQ(F_LiberacaoPrecoDetalhe, nullptr);
}

// Reaches the editor through the list's own B_Altera instead of the order's command, so it
// registers its own handler and not libera's. On this path a release bound to an item must have
// its key and price panels disabled.
TEST_F(LiberacaoPedidoTest, TheVisibleListLocksAReleaseBoundToAnItem)
{
    const qint64 outroItem = c->chave();
    // Needed for its side effect: opening the order window is what brings F_LiberacaoPreco into
    // being.
    aberta(9);
    c->comoAdministrador();
    const qint64 id = liberacao(9.5, Value(outroItem));
    c->comoUsuario();
    F_LiberacaoPreco->show();
    F_LiberacaoPreco->SelecionaEmpresa(Value(c->empresa));
    F_LiberacaoPreco->B_LocalizaClick();
    ASSERT_TRUE(
        F_LiberacaoPreco->MainTable->locate(QStringLiteral("ID_LIBERACAO_PRECO"), {Value(id)}));
    // Starts false, so the test also fails if the editor does not open.
    bool trancada = false;
    m_dialogs.onModal(QStringLiteral("F_LiberacaoPrecoDetalhe"), [&](QWidget *w) {
        auto &d = *static_cast<TF_LiberacaoPrecoDetalhe *>(w);
        trancada = !d.PanelChaves->isEnabled() && !d.PanelPrecos->isEnabled();
        return ui::Result::Cancel;
    });
    ui::guard([&] { F_LiberacaoPreco->B_Altera->Click(); });
    EXPECT_TRUE(trancada);
    F_LiberacaoPreco->hide();
}

TEST_F(LiberacaoPedidoTest, WithoutTheUpdateRightTheItemsReleaseOpensReadOnly)
{
    qint64 chaveItem = 0;
    TF_DigitacaoPedidoDetalhe &j = aberta(9, &chaveItem);
    c->comoAdministrador();
    const qint64 id = liberacao(9.5, Value(chaveItem));
    // The third argument makes the setting local to the transaction, so it ends with it and does
    // not reach other tests.
    sql(QStringLiteral("SELECT set_config('nuvra.no_update', '1', true)"));
    c->comoUsuario();
    // Starts true, so an editor that does not open cannot pass for a read-only one.
    bool gravavel = true;
    EXPECT_TRUE(libera(j, [&](TF_LiberacaoPrecoDetalhe &d) {
        gravavel = d.B_Grava->isEnabled();
        EXPECT_EQ(linha("ID_LIBERACAO_PRECO").toInt(), id);
    }));
    EXPECT_FALSE(gravavel);
    // The item is at 9 and the release at 9.5, so an unchanged 9.5 shows that opening the editor
    // did not carry the item's price into the stored row.
    EXPECT_DOUBLE_EQ(sql(QStringLiteral("SELECT preco_liberado FROM nuvra_ven.liberacao_preco "
                                        "WHERE id_liberacao_preco = $1"),
                         {id})
                         .toDouble(),
                     9.5);
}

// B_FecharPedidoClick works as a switch: the first call closes the order and disables the release
// button, the second reopens it and must enable the button again.
TEST_F(LiberacaoPedidoTest, AfterClosingAndReopeningTheOrderTheCommandWorksAgain)
{
    // Both rights are granted before the window is opened: one to reopen the order, the other to
    // release a sale price.
    sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET permite_reabrir_pedido = 1, "
                       "permite_liberar_preco_venda = 1 WHERE username = $1"),
        {c->usuario});
    TF_DigitacaoPedidoDetalhe &j = aberta(9);
    EXPECT_TRUE(j.btnLiberarPrecoVenda->isEnabled());
    j.B_FecharPedidoClick();
    EXPECT_FALSE(j.btnLiberarPrecoVenda->isEnabled());
    c->comoUsuario();
    j.B_FecharPedidoClick();
    // The caption offers closing again, which proves that the order was reopened; without that the
    // remaining checks would mean nothing.
    ASSERT_EQ(j.B_FecharPedido->text(), QStringLiteral("&Fechar"));
    EXPECT_TRUE(j.btnLiberarPrecoVenda->isEnabled());
    c->comoUsuario();
    // Makes an item current again after the reopening, since the command works on the current row.
    j.Q_Item_Pedido->first();
    EXPECT_TRUE(libera(j, [&](TF_LiberacaoPrecoDetalhe &d) { d.B_Grava->Click(); }));
    EXPECT_EQ(liberacoes(), 1);
}

} // namespace
} // namespace erp::test
