// The order window's save, leave and close commands: the save button with its closing question,
// the close query, and closing and reopening the order, each refusal leaving the stored order as
// it was.
#include "PedidoFixture.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"

#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <libpq-fe.h>
#include <memory>

namespace erp::test {
namespace {

// The text is compared whole, so it must match the window's question letter for letter. One test
// also uses it to leave the question out of the messages it compares.
const QString FecharOPedido = QStringLiteral("Fechar o pedido?");

// Helpers shared by the tests below, on top of the fixture's session `c` and its recorded dialogs
// `m_dialogs`. The tests follow one path: write the order, open its window, run the command,
// switch back with `c->comoAdministrador()`, then compare the stored row with what the window
// shows.
class FechamentoPedidoTest : public PedidoTest
{
protected:
    /// An open order with one item, as typed.
    qint64 pedidoAberto(double valorUnitario = 10)
    {
        // Open means `fechado` 0 with status "E". The item is 2 boxes of 10 kg, so at the default
        // price the order is worth 2 x 10 x 10 = 200, the figure the minimum-value cases below
        // depend on.
        Pedido p;
        p.fechado = 0;
        p.situacao = QStringLiteral("E");
        const qint64 chave = pedido(p);
        item(chave, 2, valorUnitario);
        return chave;
    }

    /// The order window on one order of the list with the header in edit and the opening run, as
    /// the change command leaves it.
    TF_DigitacaoPedidoDetalhe &janela(qint64 pedido, const QString &origem = QStringLiteral("CA"))
    {
        // This helper hides the fixture's one of the same name, so the call must be qualified;
        // without `PedidoTest::` it would call itself without end.
        TF_DigitacaoPedidoDetalhe &j = PedidoTest::janela(pedido, origem);
        // Whatever opening the window reported is dropped here, so later message counts and
        // `lastMessage()` speak of the tested command alone.
        m_dialogs.clearRecords();
        return j;
    }

    /// One column of the stored order (as the administrator, so the test's user changes nothing).
    Value armazenado(qint64 pedido, const QString &coluna)
    {
        // A column name cannot be a bound parameter, so it is pasted in through %1 while the order
        // key stays bound as $1. The helper does not switch the session itself: callers run
        // `c->comoAdministrador()` first.
        return sql(QStringLiteral("SELECT %1 FROM nuvra_ven.pedido WHERE sequencial_pedido = $1")
                       .arg(coluna),
                   {pedido});
    }
    bool perguntou(const QString &texto) const
    {
        // The whole record is searched, not just the last message, because the question may be
        // followed by others.
        for (const auto &m : m_dialogs.messages())
            if (m.text == texto)
                return true;
        return false;
    }
    /// The refusal reached the user as this message and stopped the action silently.
    void recusa(const std::function<void()> &acao, const QString &mensagem)
    {
        // A return without an exception, or an exception of another type, fails here but lets the
        // checks below run. The ASSERT on the next line keeps `lastMessage()` from being read on
        // an empty record; it leaves this helper only, so the calling test goes on.
        EXPECT_THROW(acao(), erp::Abort);
        ASSERT_FALSE(m_dialogs.messages().isEmpty());
        EXPECT_EQ(m_dialogs.lastMessage().text, mensagem);
    }
    /// The stored validation refuses every order with this text, until the test's end.
    void validacaoRecusa(const QString &texto)
    {
        // The function is replaced as administrator, and the session stays that way when the
        // helper returns. The text is pasted between single quotes, giving for example SELECT
        // 'Cliente bloqueado'::varchar, so it must not hold an apostrophe of its own.
        c->comoAdministrador();
        sql(QStringLiteral("CREATE OR REPLACE FUNCTION nuvra_ven.pkg_pedido__validar_pedido("
                           "p_sequencial_pedido numeric) RETURNS varchar LANGUAGE sql AS "
                           "$$ SELECT %1::varchar $$")
                .arg(QStringLiteral("'") + texto + QStringLiteral("'")));
    }
};

// The save button asks to close an order that is not on a load: No saves it open, Yes closes it
// in the database; an order already on a load is not asked.
TEST_F(FechamentoPedidoTest, GravarPerguntaSeFechaOPedido)
{
    // `pergunta` says whether the question is expected and also whether an answer is queued;
    // `fechado` is the stored value expected after the save, every order having started at 0.
    struct Caso
    {
        const char *nome;
        bool naCarga;
        ui::Result resposta;
        bool pergunta;
        int fechado;
    };
    // The third row expects 1 without a question: an order already on a load is closed by the save
    // itself.
    const Caso casos[] = {
        {"answered No", false, ui::Result::No, true, 0},
        {"answered Yes", false, ui::Result::Yes, true, 1},
        {"already on a load", true, ui::Result::None, false, 1},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        const qint64 p = pedidoAberto();
        // The inner INSERT runs first, as an argument of the UPDATE, and hands over the key of a
        // new load. It is done before the window opens on the order.
        if (k.naCarga)
            sql(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = $2 WHERE "
                               "sequencial_pedido = $1"),
                {p,
                 sql(QStringLiteral("INSERT INTO nuvra_ven.romaneio DEFAULT VALUES RETURNING "
                                    "sequencial_romaneio"))});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        if (k.pergunta)
            m_dialogs.pushAnswer(k.resposta);
        // The handler returns Ok whatever the message is. It is taken away at the end of the pass,
        // so the next case starts without it.
        m_dialogs.setMessageHandler([](const ui::Message &) { return ui::Result::Ok; });
        // This edit is the proof of the save: "PC-9" must be stored in all three cases, also when
        // the user answers No to closing.
        j.MainTable->fieldByName(QStringLiteral("PEDIDO_CLIENTE")).setValue(Value("PC-9"));
        j.B_Grava->Click();
        EXPECT_EQ(perguntou(FecharOPedido), k.pergunta);
        c->comoAdministrador();
        EXPECT_EQ(armazenado(p, QStringLiteral("fechado")).toInt(), k.fechado);
        EXPECT_EQ(armazenado(p, QStringLiteral("pedido_cliente")).toString(),
                  QStringLiteral("PC-9"));
        // Closing must not leave the order marked for revalidation. The open order of the No case
        // is not held to this.
        if (k.fechado == 1) {
            EXPECT_EQ(armazenado(p, QStringLiteral("revalidar_pedido")).toInt(), 0);
        }
        // The flag must be down again once the save is over, whether or not the order was closed.
        EXPECT_FALSE(j.GravandoPedido);
        m_dialogs.setMessageHandler({});
    }
}

// "&Novo" checks the order as saving does, asks to close an order that is not on a load, saves it
// and starts a new order with the agent and the customer free again; a refused check stores
// nothing and starts nothing.
TEST_F(FechamentoPedidoTest, NovoChecaFechaGravaEComecaOutroPedido)
{
    const QString pedidoCliente = QStringLiteral(
        "Atenção! É obrigatório informar o Pedido Cliente na aba entrega! Por Favor verifique!");
    // `resposta` does double duty: it is the answer to queue, and None also means that the
    // question must not appear. That covers both the order on a load and the refused checks, which
    // stop before asking.
    struct Caso
    {
        const char *nome;
        bool naCarga;
        ui::Result resposta; ///< None: not asked
        double minimo;       ///< the species' minimum order value (the order is worth 200)
        bool exigePedidoCliente;
        QString recusa; ///< the start of the refusal's message; empty: it passes
        int fechado;
    };
    // With the order worth 200, a minimum of 1 lets it pass and one of 500 refuses it. The last
    // row keeps the minimum at 1, so that its refusal can come only from the missing
    // purchase-order number.
    const Caso casos[] = {
        {"answered No", false, ui::Result::No, 1, false, {}, 0},
        {"answered Yes", false, ui::Result::Yes, 1, false, {}, 1},
        {"already on a load", true, ui::Result::None, 1, false, {}, 1},
        {"below the minimum value",
         false,
         ui::Result::None,
         500,
         false,
         QStringLiteral("O Valor do pedido está abaixo do valor mínimo"),
         0},
        {"without the customer's purchase order", false, ui::Result::None, 1, true, pedidoCliente, 0},
    };
    // The agent sells in a region of the user: leaving his field within the save passes.
    sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_usuario (sequencial_regiao_venda, usuario) "
                       "VALUES ($1, $2) ON CONFLICT DO NOTHING"),
        {c->regiaoPadrao, c->usuario});
    // The second half of the link: user and agent are tied to the same region, `regiaoPadrao`. ON
    // CONFLICT DO NOTHING lets both inserts pass when the pair is already there.
    sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_representante (sequencial_regiao_venda, "
                       "codigo_representante) VALUES ($1, $2) ON CONFLICT DO NOTHING"),
        {c->regiaoPadrao, c->representantePadrao});
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        const qint64 p = pedidoAberto(10); // 2 boxes of 10 kg at 10
        // Each case makes its own charging species, so the minimum set for one case cannot reach
        // the order of another.
        const Value especie = sql(QStringLiteral(
            "INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) VALUES ('Boleto', 'BO') "
            "RETURNING id_especie_cobranca"));
        // The agent is read from the order itself, so the minimum is stored for exactly the pair
        // of agent and species that the order will carry once the next UPDATE has set its species.
        sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca_repres (codigo_representante, "
                           "id_especie_cobranca, pedido_minimo) SELECT codigo_representante, $2, "
                           "$3 FROM nuvra_ven.pedido WHERE sequencial_pedido = $1"),
            {p, especie, Value(k.minimo)});
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET id_especie_cobranca = $2 WHERE "
                           "sequencial_pedido = $1"),
            {p, especie});
        if (k.naCarga)
            sql(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = $2 WHERE "
                               "sequencial_pedido = $1"),
                {p,
                 sql(QStringLiteral("INSERT INTO nuvra_ven.romaneio DEFAULT VALUES RETURNING "
                                    "sequencial_romaneio"))});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        // The list window is reached through its global pointer, which is read after `janela` has
        // opened the order on it.
        TF_DigitacaoPedido &l = *F_DigitacaoPedido;
        // The flags start as they stand when an order is being changed. A successful "&Novo" must
        // turn both round, to `novo` true and `altera` false, and a refused one must leave `novo`
        // false.
        l.novo = false;
        l.altera = true;
        // Raised by hand so that finding it false afterwards shows that starting the new order
        // reset it.
        j.vExecutouAtualizacaoLimiteCredCliente = true;
        j.vExigeInfPedidoCompraXML = k.exigePedidoCliente ? 1 : 0;
        // The agent and customer controls are disabled first; otherwise finding them enabled at
        // the end would say nothing about the new order having freed them.
        for (QWidget *w :
             std::initializer_list<QWidget *>{j.DBEdit1, j.b_representante, j.DBEdit4, j.B_Cliente})
            w->setEnabled(false);
        // The case that requires the number leaves the field as the order came, which is what gets
        // it refused. The others fill it in.
        if (!k.exigePedidoCliente)
            j.MainTable->fieldByName(QStringLiteral("PEDIDO_CLIENTE")).setValue(Value("PC-7"));
        // This note marks whether the header was saved: the order is created without it, so a
        // stored null afterwards means that nothing was written.
        j.MainTable->fieldByName(QStringLiteral("OBS_CONT")).setValue(Value("Portaria 4"));
        if (k.resposta != ui::Result::None)
            m_dialogs.pushAnswer(k.resposta);
        // The match is on the start of the text, since a refusal may go on after the part given in
        // the table. The window must still hold the same order, not a new one.
        if (!k.recusa.isEmpty()) {
            EXPECT_THROW(j.B_Novo->Click(), erp::Abort);
            ASSERT_FALSE(m_dialogs.messages().isEmpty());
            EXPECT_TRUE(m_dialogs.lastMessage().text.startsWith(k.recusa))
                << m_dialogs.lastMessage().text.toStdString();
            EXPECT_EQ(j.MainTable->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asInteger(), p);
            EXPECT_FALSE(l.novo);
        } else {
            j.B_Novo->Click();
            // The dataset is now inserting and its key is no longer that of the saved order, so
            // further typing cannot land on the order just left.
            EXPECT_EQ(j.MainTable->state(), db::DataSetState::Insert);
            EXPECT_NE(j.MainTable->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asInteger(), p);
            EXPECT_TRUE(l.novo);
            EXPECT_FALSE(l.altera);
            EXPECT_FALSE(j.vExecutouAtualizacaoLimiteCredCliente);
            for (QWidget *w : std::initializer_list<QWidget *>{j.DBEdit1,
                                                               j.b_representante,
                                                               j.DBEdit4,
                                                               j.B_Cliente})
                EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        }
        // The question must have appeared exactly in the cases that queued an answer for it.
        EXPECT_EQ(perguntou(FecharOPedido), k.resposta != ui::Result::None);
        EXPECT_FALSE(j.GravandoPedido);
        c->comoAdministrador();
        // Both sides are true for a refusal: the note is null because the check ran before
        // anything was stored. In the passing cases "Portaria 4" is there, whatever the answer to
        // the question was.
        EXPECT_EQ(armazenado(p, QStringLiteral("obs_cont")).isNull(), !k.recusa.isEmpty());
        EXPECT_EQ(armazenado(p, QStringLiteral("fechado")).toInt(), k.fechado);
        m_dialogs.clearRecords();
    }
}

// A refused close saves the header but leaves the order open in the database and on the button.
TEST_F(FechamentoPedidoTest, FechamentoRecusadoDeixaOPedidoAberto)
{
    // `silencioso` picks between the two ways a refusal can arrive, and `prepara` changes the open
    // window before the close. It defaults to an empty function, so rows without such a change can
    // leave it out.
    struct Caso
    {
        const char *nome;
        bool comItem;
        QString validacao; ///< the stored validation's refusal; empty: it passes
        QString mensagem;
        bool silencioso; ///< a message box and the silent abort, else an error for the error window
        std::function<void(TF_DigitacaoPedidoDetalhe &)> prepara = {};
    };
    const Caso casos[] = {
        {"without items",
         false,
         {},
         QStringLiteral("Atenção! É Necessário informar os itens do pedido."),
         true},
        {"refused by the stored validation",
         true,
         QStringLiteral("Cliente bloqueado"),
         QStringLiteral("Cliente bloqueado"),
         false},
        {"on-behalf shipment without its customer",
         true,
         {},
         QStringLiteral("Atenção! É necessário informar o Cliente na aba Remessa por Conta e "
                        "Ordem. Por favor verifique."),
         true,
         [](TF_DigitacaoPedidoDetalhe &j) {
             // Showing the on-behalf shipment tab is enough to make its customer required; the
             // order itself is left without one.
             j.PageControl1->setTabVisible(j.PageControl1->indexOf(j.tabRemessaContaOrdem), true);
         }},
        {"mix order below its negotiated quantity",
         true,
         {},
         QStringLiteral("Atenção! O Total de itens do Pedido não atingiu a quantidade Prevista! "
                        "Ajuste a Quantidade Prevista para realizar o Fechamento do Pedido!"),
         true,
         [](TF_DigitacaoPedidoDetalhe &j) {
             // The flag sits on the list window and the quantity on the order's header, and both
             // are set after the window has opened. A planned 1000 is far above the order's single
             // item of 2 boxes.
             F_DigitacaoPedido->vExibirQtdeNegociadaMixProduto = true;
             j.MainTable->fieldByName(QStringLiteral("QUANTIDADE_PREVISTA")).setValue(Value(1000));
         }},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        Pedido novo;
        novo.fechado = 0;
        novo.situacao = QStringLiteral("E");
        const qint64 p = pedido(novo);
        if (k.comItem)
            item(p, 2, 10);
        // No later case puts the function back, so the two rows after this one run with the stored
        // validation still refusing. They must nevertheless end with their own messages, which
        // means the window's checks have to speak before the stored validation does.
        if (!k.validacao.isEmpty())
            validacaoRecusa(k.validacao);
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        // The header edit has to survive the refusal: "PC-7" is expected in the database in every
        // case, although the order stays open.
        j.MainTable->fieldByName(QStringLiteral("PEDIDO_CLIENTE")).setValue(Value("PC-7"));
        // An empty `std::function` tests false here; calling one would throw
        // `std::bad_function_call`.
        if (k.prepara)
            k.prepara(j);
        if (k.silencioso) {
            recusa([&] { j.B_FecharPedidoClick(); }, k.mensagem);
        } else {
            // The stored validation's refusal must come as an error carrying its own text. A
            // normal return and a silent abort are therefore both failures, and each is reported
            // under its own name.
            try {
                j.B_FecharPedidoClick();
                ADD_FAILURE() << "closed";
            } catch (const erp::Abort &) {
                ADD_FAILURE() << "silent abort";
            } catch (const erp::Error &e) {
                EXPECT_EQ(e.message(), k.mensagem);
            }
        }
        c->comoAdministrador();
        EXPECT_EQ(armazenado(p, QStringLiteral("fechado")).toInt(), 0);
        EXPECT_EQ(armazenado(p, QStringLiteral("pedido_cliente")).toString(),
                  QStringLiteral("PC-7"));
        // The window must agree with the database: the button still offers to close, and the
        // header's FECHADO is back at, or still at, 0.
        EXPECT_EQ(j.B_FecharPedido->text(), QStringLiteral("&Fechar"));
        EXPECT_EQ(j.MainTable->fieldByName(QStringLiteral("FECHADO")).asInteger(), 0);
    }
}

// The close button closes the order in the database and in the window, then closes the window;
// with the header browsing nothing is written.
TEST_F(FechamentoPedidoTest, FecharPeloBotao)
{
    const qint64 p = pedidoAberto();
    // The mark is set beforehand so that the 0 read after closing is known to be the work of the
    // close.
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET revalidar_pedido = 1 WHERE "
                       "sequencial_pedido = $1"),
        {p});
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    j.B_FecharPedidoClick();
    c->comoAdministrador();
    EXPECT_EQ(armazenado(p, QStringLiteral("fechado")).toInt(), 1);
    EXPECT_EQ(armazenado(p, QStringLiteral("revalidar_pedido")).toInt(), 0);
    EXPECT_EQ(j.MainTable->fieldByName(QStringLiteral("FECHADO")).asInteger(), 1);
    EXPECT_EQ(j.B_FecharPedido->text(), QStringLiteral("&Reabrir"));
    // A closed order can no longer be recalculated or have its sale price released, so both
    // buttons go dark. `exibeMensagem` is lowered as well; the reopening test expects it raised
    // again.
    EXPECT_FALSE(j.btnCalcular->isEnabled());
    EXPECT_FALSE(j.btnLiberarPrecoVenda->isEnabled());
    EXPECT_FALSE(j.exibeMensagem);

    // a mix order reaching its negotiated quantity keeps the items' total, rounded, as negotiated
    const qint64 mix = pedidoAberto();
    // A second item makes the total a sum over two rows, not the quantity of a single one.
    item(mix, 3, 10);
    TF_DigitacaoPedidoDetalhe &m = janela(mix);
    F_DigitacaoPedido->vExibirQtdeNegociadaMixProduto = true;
    // The planned quantity starts at 1 and the total must exceed it, so the close is allowed. The
    // stored value then has to have moved from 1 to the total, which a total of 1 could not show.
    m.MainTable->fieldByName(QStringLiteral("QUANTIDADE_PREVISTA")).setValue(Value(1));
    m.B_FecharPedidoClick();
    const double total = m.Q_Item_Pedido->fieldByName(QStringLiteral("TOTAL_QUANTIDADE_ITEM"))
                             .asFloat();
    ASSERT_GT(total, 1);
    c->comoAdministrador();
    EXPECT_EQ(armazenado(mix, QStringLiteral("fechado")).toInt(), 1);
    // `nearbyint` follows the current rounding mode, by default to nearest with halves going to
    // the even number: 12.5 gives 12 and 13.5 gives 14. The stored quantity is held to that same
    // rounding.
    EXPECT_DOUBLE_EQ(armazenado(mix, QStringLiteral("quantidade_prevista")).toDouble(),
                     std::nearbyint(total));

    const qint64 navegando = pedidoAberto();
    TF_DigitacaoPedidoDetalhe &k = janela(navegando);
    // `janela` leaves the header in edit, so the edit is cancelled to bring it back to browsing.
    // The closing check is then called directly, without the button, and must leave both the
    // stored order and the caption as they were.
    k.MainTable->cancel();
    k.ValidaFechamentoPedido();
    c->comoAdministrador();
    EXPECT_EQ(armazenado(navegando, QStringLiteral("fechado")).toInt(), 0);
    EXPECT_EQ(k.B_FecharPedido->text(), QStringLiteral("&Fechar"));
}

// A customer that requires his purchase-order number: an empty one or "S/N" refuses the save,
// storing nothing, and keeps the window open on leaving; a number lets both go on.
TEST_F(FechamentoPedidoTest, PedidoDoClienteObrigatorio)
{
    const QString mensagem = QStringLiteral(
        "Atenção! É obrigatório informar o Pedido Cliente na aba entrega! Por Favor verifique!");
    // `Value()` is a null field. "S/N" is text, yet it counts as no number given, so it must be
    // refused just as the null is.
    struct Caso
    {
        const char *nome;
        Value pedidoCliente;
        bool recusa;
    };
    const Caso casos[] = {
        {"empty", Value(), true},
        {"S/N", Value(QStringLiteral("S/N")), true},
        {"given", Value(QStringLiteral("OC-1")), false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        const qint64 p = pedidoAberto();
        // a minimum value the order reaches: its check passes and saves the header
        const Value especie = sql(QStringLiteral(
            "INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) VALUES ('Boleto', 'BO') "
            "RETURNING id_especie_cobranca"));
        // The minimum is fixed at 1 against an order worth 200. With this check passing, the one
        // thing left to refuse the save is the purchase-order number.
        sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca_repres (codigo_representante, "
                           "id_especie_cobranca, pedido_minimo) SELECT codigo_representante, $2, 1 "
                           "FROM nuvra_ven.pedido WHERE sequencial_pedido = $1"),
            {p, especie});
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET id_especie_cobranca = $2 WHERE "
                           "sequencial_pedido = $1"),
            {p, especie});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        // The requirement is switched on in the open window itself, so the customer's record needs
        // no change.
        j.vExigeInfPedidoCompraXML = 1;
        j.MainTable->fieldByName(QStringLiteral("PEDIDO_CLIENTE")).setValue(k.pedidoCliente);
        // The second edit tells a refused save from a good one even when the purchase-order field
        // says little: it must be null in the database after a refusal and present otherwise.
        j.MainTable->fieldByName(QStringLiteral("OBS_CONT")).setValue(Value("Portaria 3"));
        if (k.recusa) {
            recusa([&] { j.B_GravaClick(); }, mensagem);
            EXPECT_FALSE(j.GravandoPedido);
        } else {
            // The accepted save goes on to the closing question, and No keeps the order open. That
            // is why `fechado` is expected to be 0 in all three cases.
            m_dialogs.pushAnswer(ui::Result::No);
            j.B_GravaClick();
        }
        c->comoAdministrador();
        EXPECT_EQ(armazenado(p, QStringLiteral("obs_cont")).isNull(), k.recusa);
        EXPECT_EQ(armazenado(p, QStringLiteral("fechado")).toInt(), 0);

        // The messages of the save are dropped so that the count below covers leaving alone: one
        // message when the window is held open, none when it may close.
        m_dialogs.clearRecords();
        // Starts true, so a false afterwards was set by the close query through its reference
        // parameter.
        bool podeFechar = true;
        j.FormCloseQuery(podeFechar);
        EXPECT_EQ(podeFechar, !k.recusa);
        EXPECT_EQ(m_dialogs.messages().size(), k.recusa ? 1 : 0);
    }
}

// Closing a chain-distributed order tells by the order's status afterwards whether the
// distribution was generated (the order cancelled) or waits for the approval; closing it from the
// save button tells nothing.
TEST_F(FechamentoPedidoTest, FecharPedidoDistribuido)
{
    // `geraCancelando` decides how the order stands after the close and `peloBotao` which command
    // closes it. The last row combines a cancelled order with the save button, to show that the
    // silence comes from the command and not from the status.
    struct Caso
    {
        const char *nome;
        bool geraCancelando; ///< the generation cancels the parent, as once the stores got theirs
        bool peloBotao;
        QString mensagem; ///< empty: none
    };
    const Caso casos[] = {
        {"generated",
         true,
         true,
         QStringLiteral("Atenção! A Distribuição Rede foi gerada com sucesso! Este pedido será "
                        "cancelado.")},
        {"waiting for approval",
         false,
         true,
         QStringLiteral("Atenção! Para gerar a Distribuição o pedido precisa primeiro ser "
                        "Aprovado, sendo que no momento da aprovação a distribuição será gerada "
                        "automativamente!")},
        {"from the save button", true, false, {}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        // The replacement sets the order's status to 'C', which is what the window must take as
        // "distribution generated". In the other case the function does nothing and the status
        // stays as the close left it.
        if (k.geraCancelando)
            sql(QStringLiteral(
                "CREATE OR REPLACE FUNCTION nuvra_ven.pkg_pedido__gera_pedido_distribuicao_rede("
                "p_sequencial_pedido numeric) RETURNS void LANGUAGE sql AS $$ UPDATE "
                "nuvra_ven.pedido SET situacao = 'C' WHERE sequencial_pedido = p_sequencial_pedido "
                "$$"));
        const qint64 p = pedidoAberto();
        // the status is read for an order with a price table (the agent's, for any condition)
        const qint64 tabela = sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco "
                                                 "(numero_tabela, descricao, codigo_empresa, "
                                                 "tipo_preco) VALUES (1, 'Tabela', $1, 'UN') "
                                                 "RETURNING sequencial_tabela_preco"),
                                  {c->empresa})
                                  .toInt();
        tabelaDoAgente(tabela);
        // The order is made a chain distribution and given its price table before the window opens
        // on it.
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET distribuicao_rede = 1, "
                           "sequencial_tabela_preco = $2 WHERE sequencial_pedido = $1"),
            {p, tabela});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        if (k.peloBotao) {
            j.B_FecharPedidoClick();
        } else {
            // The save button asks before closing, so this path needs a Yes in the queue. The
            // close button gets no queued answer.
            m_dialogs.pushAnswer(ui::Result::Yes);
            j.B_GravaClick();
        }
        c->comoAdministrador();
        EXPECT_EQ(armazenado(p, QStringLiteral("fechado")).toInt(), 1);
        // The question is left out and the remaining list is compared as a whole, so a second
        // message, or one where none is expected, fails the case as surely as a wrong text.
        QStringList vistas;
        for (const auto &m : m_dialogs.messages())
            if (m.text != FecharOPedido)
                vistas << m.text;
        EXPECT_EQ(vistas, k.mensagem.isEmpty() ? QStringList() : QStringList{k.mensagem});
        c->comoAdministrador();
        // The function goes back to doing nothing after each case. Without this, the order waiting
        // for approval would be cancelled too and the window would report a generated
        // distribution.
        sql(QStringLiteral(
            "CREATE OR REPLACE FUNCTION nuvra_ven.pkg_pedido__gera_pedido_distribuicao_rede("
            "p_sequencial_pedido numeric) RETURNS void LANGUAGE sql AS $$ SELECT null::void $$"));
    }
}

// Leaving: a closed order closes exactly as the checks allowed; a "BO" order with a zero price is
// deleted with its items and returns-report link on Yes and keeps the window open on No; positive
// prices or another origin delete nothing.
TEST_F(FechamentoPedidoTest, Sair)
{
    // `fechado` and `permiteFechar` describe the order and window on leaving. `podeFechar` and
    // `exclui` are the outcome: whether the window may close and whether the order must be gone
    // from the database.
    struct Caso
    {
        const char *nome;
        QString origem;
        int fechado;
        bool permiteFechar;
        double valorUnitario;
        ui::Result resposta; ///< None: not asked
        bool podeFechar;
        bool exclui;
    };
    // The first two rows differ in `permiteFechar` alone, and the outcome follows it. The last row
    // repeats the zero price of the "BO" rows under "CA", so there the origin alone keeps the
    // order from being deleted.
    const Caso casos[] = {
        {"closed, allowed", QStringLiteral("CA"), 1, true, 10, ui::Result::None, true, false},
        {"closed, not allowed", QStringLiteral("CA"), 1, false, 10, ui::Result::None, false, false},
        {"BO zero price, Yes", QStringLiteral("BO"), 0, true, 0, ui::Result::Yes, true, true},
        {"BO zero price, No", QStringLiteral("BO"), 0, true, 0, ui::Result::No, false, false},
        {"BO positive price", QStringLiteral("BO"), 0, true, 10, ui::Result::None, true, false},
        {"CA zero price", QStringLiteral("CA"), 0, true, 0, ui::Result::None, true, false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        Pedido novo;
        novo.fechado = k.fechado;
        novo.situacao = QStringLiteral("E");
        const qint64 p = pedido(novo);
        // The first item costs 10 in every case and the second takes the price of the row. With
        // prices 10 and 0 the "BO" order is asked about, so one zero price among positive ones is
        // enough.
        item(p, 2, 10);
        item(p, 1, k.valorUnitario);
        // The report is created so that the order has a link row pointing to it. Deleting the
        // order has to take that row away as well, which the last count checks.
        const Value boletim = sql(
            QStringLiteral("INSERT INTO nuvra_ven.boletim_ocorrencia_dev DEFAULT VALUES RETURNING "
                           "id_boletim_ocorrencia_dev"));
        sql(QStringLiteral("INSERT INTO nuvra_ven.boletim_pedido_refaturado "
                           "(id_boletim_ocorrencia_dev, sequencial_pedido) VALUES ($1, $2)"),
            {boletim, p});
        TF_DigitacaoPedidoDetalhe &j = janela(p, k.origem);
        j.permiteFechar = k.permiteFechar;
        if (k.resposta != ui::Result::None)
            m_dialogs.pushAnswer(k.resposta);
        bool podeFechar = true;
        j.FormCloseQuery(podeFechar);
        EXPECT_EQ(podeFechar, k.podeFechar);
        EXPECT_EQ(m_dialogs.messages().size(), k.resposta == ui::Result::None ? 0 : 1);
        // The flag is raised in every case, also when the window is kept open, so it does not tell
        // whether leaving was allowed.
        EXPECT_TRUE(j.sair);
        c->comoAdministrador();
        // One number drives the three counts: a kept order leaves 1 order, 2 x 1 = 2 items and 1
        // link, and a deleted one leaves 0 of each.
        const int restantes = k.exclui ? 0 : 1;
        EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.pedido WHERE "
                                     "sequencial_pedido = $1"),
                      {p})
                      .toInt(),
                  restantes);
        EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.item_pedido WHERE "
                                     "sequencial_pedido = $1"),
                      {p})
                      .toInt(),
                  2 * restantes);
        EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.boletim_pedido_refaturado "
                                     "WHERE sequencial_pedido = $1"),
                      {p})
                      .toInt(),
                  restantes);
    }
}

// Reopening: each check refuses with its message and leaves the order closed; an order that passes
// them is open again and marked for revalidation; a parent whose distribution was generated goes
// back to approved instead.
TEST_F(FechamentoPedidoTest, Reabrir)
{
    // One card species serves both card cases, which differ only in the order's card status.
    const qint64 cartao = sql(QStringLiteral(
                                  "INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) "
                                  "VALUES ('Cartão', 'CT') RETURNING id_especie_cobranca"))
                              .toInt();
    // Each value names what is prepared before the window opens. `Comum` needs nothing more, and
    // `SemPermissao` is handled by the employee's row, so both fall to the default of the switch
    // below.
    enum Situacao {
        Comum,
        SemPermissao,
        CartaoAutorizado,
        CartaoSemSituacao,
        Transferencia,
        CargaLacrada,
        DistribuicaoGerada
    };
    struct Caso
    {
        const char *nome;
        Situacao situacao;
        QString mensagem; ///< empty: reopened
    };
    const QString cartaoAutorizado = QStringLiteral(
        "Operação não permitida! Não é permitido Reabrir e/ou Alterar um Pedido que possui "
        "Pagamento por meio de Cartão de Crédito, porque já foi enviado Requisição de "
        "Pré-Autorização para a Operadora do Cartão!");
    // Messages holding %1 name the order, whose key is not known until the case has created it; it
    // is filled in when the refusal is compared.
    const Caso casos[] = {
        {"ordinary order", Comum, {}},
        {"user without the right",
         SemPermissao,
         QStringLiteral("Atenção! Usuário sem permissão para Reabrir pedido. Verifique!")},
        {"card with a status", CartaoAutorizado, cartaoAutorizado},
        {"card without a status", CartaoSemSituacao, {}},
        {"from a transfer order",
         Transferencia,
         QStringLiteral("Operação não permitida! O Pedido %1 é proveniente de uma transferência e "
                        "não pode ser alterado nesta tela.")},
        {"sealed load",
         CargaLacrada,
         QStringLiteral("Operação não permitida! O Pedido %1 já teve seu romaneio encerrado ao "
                        "receber o lacre.")},
        {"distribution generated", DistribuicaoGerada, {}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        // The right is written on each pass, so the case without it does not spoil those after it.
        // A null counts as not having the right.
        sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET permite_reabrir_pedido = $2 WHERE "
                           "username = $1"),
            {c->usuario, k.situacao == SemPermissao ? Value() : Value(1)});
        Pedido novo;
        novo.fechado = 1;
        novo.situacao = QStringLiteral("E");
        const qint64 p = pedido(novo);
        item(p, 2, 10);
        switch (k.situacao) {
        case CartaoAutorizado:
        case CartaoSemSituacao:
            // Both orders are paid by card. With status "P" the reopening is refused and with a
            // null it goes through, so it is the status that blocks, not the kind of payment.
            sql(QStringLiteral("UPDATE nuvra_ven.pedido SET id_especie_cobranca = $2, "
                               "cartao_situacao = $3 WHERE sequencial_pedido = $1"),
                {p, cartao, k.situacao == CartaoAutorizado ? Value("P") : Value()});
            break;
        case Transferencia:
            sql(QStringLiteral("INSERT INTO nuvra_pcp.ordem_transferencia "
                               "(transf_sequencial_pedido) VALUES ($1)"),
                {p});
            break;
        case CargaLacrada:
            // The seal number is what makes this load closed to changes; the order is otherwise an
            // ordinary closed one.
            sql(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = $2 WHERE "
                               "sequencial_pedido = $1"),
                {p,
                 sql(QStringLiteral("INSERT INTO nuvra_ven.romaneio (placa_veiculo, numero_lacre) "
                                    "VALUES ('ABC1D23', 'L-1') RETURNING sequencial_romaneio"))});
            break;
        // The braces give `loja` its own scope: without them the jump to `default` would pass over
        // its initialisation, which C++ does not allow.
        case DistribuicaoGerada: {
            sql(QStringLiteral(
                    "UPDATE nuvra_ven.pedido SET distribuicao_rede = 1, situacao = 'C', "
                    "data_cancelamento = localtimestamp(0) WHERE sequencial_pedido = $1"),
                {p});
            // A generated distribution shows in two ways: the parent is cancelled with a date, and
            // another order names it as its origin. The same `novo` values serve for the store's
            // order, so it too is closed.
            const qint64 loja = pedido(novo);
            sql(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_pedido_origem = $2 WHERE "
                               "sequencial_pedido = $1"),
                {loja, p});
            break;
        }
        default:
            break;
        }
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        // One button and one handler serve both closing and reopening. The caption is checked
        // first, so that the click below is known to ask for a reopening; a mismatch ends the test
        // here.
        ASSERT_EQ(j.B_FecharPedido->text(), QStringLiteral("&Reabrir"));
        if (!k.mensagem.isEmpty()) {
            // `arg` is applied only to texts with a placeholder, as Qt warns when there is none to
            // replace.
            recusa([&] { j.B_FecharPedidoClick(); },
                   k.mensagem.contains(QStringLiteral("%1")) ? k.mensagem.arg(p) : k.mensagem);
            c->comoAdministrador();
            EXPECT_EQ(armazenado(p, QStringLiteral("fechado")).toInt(), 1);
            EXPECT_EQ(j.B_FecharPedido->text(), QStringLiteral("&Reabrir"));
            continue;
        }
        j.B_FecharPedidoClick();
        c->comoAdministrador();
        EXPECT_EQ(armazenado(p, QStringLiteral("fechado")).toInt(), 0);
        EXPECT_EQ(j.MainTable->fieldByName(QStringLiteral("FECHADO")).asInteger(), 0);
        EXPECT_EQ(j.B_FecharPedido->text(), QStringLiteral("&Fechar"));
        // The parent comes back with status "A" and no cancellation date, and it is not marked for
        // revalidation as the other reopened orders are.
        if (k.situacao == DistribuicaoGerada) {
            EXPECT_EQ(armazenado(p, QStringLiteral("situacao")).toString(), QStringLiteral("A"));
            EXPECT_TRUE(armazenado(p, QStringLiteral("data_cancelamento")).isNull());
            EXPECT_EQ(armazenado(p, QStringLiteral("revalidar_pedido")).toInt(), 0);
        } else {
            EXPECT_EQ(armazenado(p, QStringLiteral("revalidar_pedido")).toInt(), 1);
            // The window is workable again: the message flag that closing lowers is raised, and
            // the panel is enabled.
            EXPECT_TRUE(j.exibeMensagem);
            EXPECT_TRUE(j.Panel2->isEnabled());
        }
    }
}

// Reopening writes the open state and the revalidation mark together: when the server refuses the
// mark (the session turned read-only just before it), the order stays closed, unmarked, and the
// window still offers to reopen it.
TEST_F(FechamentoPedidoTest, ReabrirQueFalhaNaMetadeNaoGravaNada)
{
    sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET permite_reabrir_pedido = 1 WHERE "
                       "username = $1"),
        {c->usuario});
    Pedido novo;
    novo.fechado = 1;
    novo.situacao = QStringLiteral("E");
    const qint64 p = pedido(novo);
    item(p, 2, 10);
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    ASSERT_EQ(j.B_FecharPedido->text(), QStringLiteral("&Reabrir"));
    db::Database &banco = DataBase();
    int recusadas = 0;
    // The hook is called with the text of each statement before it runs. It finds the revalidation
    // UPDATE by that text, so a change in its wording would let it through; the count of one below
    // would then fail.
    banco.onStatement = [&](const QString &texto) {
        if (!texto.contains(QLatin1String("SET REVALIDAR_PEDIDO = 1")))
            return;
        ++recusadas;
        // The command goes straight through libpq, past the `Database` object and so past this
        // hook. SET LOCAL holds for the current transaction alone, which makes the UPDATE about to
        // run fail without leaving the session read-only. `PQclear` frees the result, which is not
        // looked at.
        PQclear(PQexec(banco.handle(), "SET LOCAL transaction_read_only = on"));
    };
    QString estado;
    try {
        j.B_FecharPedidoClick();
    } catch (const db::DbError &e) {
        estado = e.sqlState();
    }
    // The hook captures local variables by reference, so it must be gone before the test returns.
    // It is removed ahead of the reads below, which then run without it.
    banco.onStatement = nullptr;
    EXPECT_EQ(estado, QStringLiteral("25006")); // read-only transaction
    // Exactly one match shows that the mark was attempted once and that the failure came at that
    // point, not from an earlier statement.
    EXPECT_EQ(recusadas, 1);
    c->comoAdministrador();
    EXPECT_EQ(armazenado(p, QStringLiteral("fechado")).toInt(), 1);
    EXPECT_EQ(armazenado(p, QStringLiteral("revalidar_pedido")).toInt(), 0);
    // The window's own copy has to go back with the transaction; otherwise it would show an open
    // order over a stored closed one.
    EXPECT_EQ(j.MainTable->fieldByName(QStringLiteral("FECHADO")).asInteger(), 1);
    EXPECT_EQ(j.B_FecharPedido->text(), QStringLiteral("&Reabrir"));
}

// A change of tab locks the observation memos of an invoiced order and loads the commissions of
// the order when their tab is shown.
TEST_F(FechamentoPedidoTest, TrocaDeAba)
{
    // The same steps run first without and then with an invoice date, which is written before the
    // window opens.
    for (const bool faturado : {false, true}) {
        SCOPED_TRACE(faturado ? "invoiced" : "not invoiced");
        c->comoAdministrador();
        const qint64 p = pedidoAberto();
        if (faturado)
            sql(QStringLiteral("UPDATE nuvra_ven.pedido SET data_faturamento = localtimestamp(0) "
                               "WHERE sequencial_pedido = $1"),
                {p});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        // Closed by hand, so that finding the query active later can only mean that the change of
        // tab opened it.
        j.Q_ItemComissao->close();
        j.PageControl1->setCurrentWidget(j.tabComissao);
        EXPECT_FALSE(j.Q_ItemComissao->isActive()); // the window's own move runs nothing
        // The handler is called explicitly, standing for the user's change of tab, since moving
        // the page from code has just been shown to load nothing.
        j.PageControl1Change();
        EXPECT_EQ(j.DBMemo1->isEnabled(), !faturado);
        EXPECT_EQ(j.DBMemo2->isEnabled(), !faturado);
        ASSERT_TRUE(j.Q_ItemComissao->isActive());
        // An active query is not enough: its parameter must hold this order's key, or the tab
        // would list the commissions of another order.
        EXPECT_EQ(j.Q_ItemComissao->paramByName(QStringLiteral("sequencial_pedido")).value().toInt(),
                  p);
    }
}

} // namespace
} // namespace erp::test
