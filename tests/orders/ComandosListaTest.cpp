/*
 * Runs the order list's commands from button to database: loads, freight and debt checks,
 * cancelling, moving, stock balance, alert, export and deletion. A typical test writes its rows,
 * opens the list on them, queues answers and modal handlers in m_dialogs, calls the click method,
 * then compares the messages and the stored rows. The queueing has to come first, because a
 * command runs through its dialogs before the call returns. The fixture object c switches between
 * administrator and user, since set-up needs the one and the commands are meant to run as the
 * other. The card payment tests work on committed rows instead and take back the grants they made.
 */
#include "../integrations/CheckoutFixture.h"
#include "PedidoFixture.h"

#include <QScopeGuard>

#include "Rotinas.h"
#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_Preview.h"
#include "orders/AberturaRomaneio.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_DigitacaoPedidoCancelamento.h"
#include "orders/U_DigitacaoPedidoConsultaSaldo.h"
#include "orders/U_DigitacaoPedidoMover.h"
#include "orders/U_Login_Confirmacao.h"
#include "report/Document.h"
#include "report/QueryRowSource.h"
#include "report/Report.h"
#include "ui/Clock.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>

namespace erp::test {
namespace {

// Qt turns a missing time on a valid date into midnight, so the result can be compared with stored
// days and used for a fixed clock.
QDateTime as(const QDate &d)
{
    return QDateTime(d, QTime());
}

// Adds small writers and readers for the rows around an order. They run under whatever role is
// current, so tests that have switched to the user go back to the administrator before they write.
class ComandosListaTest : public PedidoTest
{
protected:
    void SetUp() override
    {
        PedidoTest::SetUp();
        // Reason 1 is the one the cancel dialog must not offer; 2 and 3 are the ones a user can
        // choose. confirmaMotivo() relies on these three keys.
        sql(QStringLiteral("INSERT INTO nuvra_ven.motivo_cancelamento VALUES (1, 'Automático'), "
                           "(2, 'Cliente desistiu'), (3, 'Preço')"));
    }

    void direito(const char *coluna, int valor)
    {
        // A column name cannot be a bound parameter, so it is put into the text, while the user
        // and the value stay bound. arg() replaces %1 and leaves $1 and $2 alone.
        sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET %1 = $2 WHERE username = $1")
                .arg(QString::fromUtf8(coluna)),
            {c->usuario, valor});
    }

    qint64 romaneio(int expedido)
    {
        // The key is made by the database and returned, so each call gives a fresh load that
        // shares no orders with earlier cases.
        return sql(QStringLiteral("INSERT INTO nuvra_ven.romaneio (codigo_empresa, expedido) "
                                  "VALUES ($1, $2) RETURNING sequencial_romaneio"),
                   {c->empresa, expedido})
            .toInt();
    }

    void altera(qint64 pedido, const QString &atribuicoes, const std::vector<Value> &valores = {})
    {
        // The order key is $1, so the caller's own values start at $2. With "sequencial_romaneio =
        // $2" and {7} the bound list is the order key, then 7.
        std::vector<Value> v{pedido};
        v.insert(v.end(), valores.begin(), valores.end());
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET %1 WHERE sequencial_pedido = $1")
                .arg(atribuicoes),
            v);
    }

    void nota(qint64 pedido, const QString &situacao)
    {
        // The invoice number is fixed at 1; what the cancel tests vary is the situation, where "I"
        // blocks the cancel and "C" leads to a second question.
        sql(QStringLiteral("INSERT INTO nuvra_mat.nota_saida (codigo_empresa, sequencial_pedido, "
                           "numero_nota, data_emissao, situacao) VALUES ($1, $2, 1, $3, $4)"),
            {c->empresa, pedido, QDateTime(c->dia, QTime()), situacao});
    }

    /// The order's stored row as text, to see that a refused command changed nothing.
    QString linhaPedido(qint64 pedido)
    {
        // The whole row is taken, so a change in any column shows. jsonb writes its keys in a
        // fixed order, which makes two texts of the same row comparable.
        return sql(QStringLiteral("SELECT to_jsonb(p)::text FROM nuvra_ven.pedido p "
                                  "WHERE sequencial_pedido = $1"),
                   {pedido})
            .toString();
    }

    QString situacao(qint64 pedido)
    {
        return sql(QStringLiteral(
                       "SELECT situacao FROM nuvra_ven.pedido WHERE sequencial_pedido = $1"),
                   {pedido})
            .toString();
    }

    QStringList textos() const
    {
        // Holds what was shown since the last clearRecords(), in order, so a comparison also
        // catches a message too many.
        QStringList out;
        for (const ui::Message &m : m_dialogs.messages())
            out << m.text;
        return out;
    }

    /// The reason dialog chooses the reason `motivo` (0: none) and confirms.
    void confirmaMotivo(int motivo, bool *abriu = nullptr)
    {
        // The handler runs later, when the command opens the dialog. It copies the pointer abriu,
        // so the flag behind it has to outlive the command.
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoCancelamento"), [=](QWidget *w) {
            auto &d = *static_cast<TF_DigitacaoPedidoCancelamento *>(w);
            EXPECT_EQ(F_DigitacaoPedidoCancelamento, &d);
            if (abriu)
                *abriu = true;
            // the blank row first, then every reason but the system's own
            EXPECT_EQ(d.cmbMotivo->findData(QVariant(1.0)), -1);
            // The combo keeps its keys as double, and the lookups here use the same type.
            EXPECT_GE(d.cmbMotivo->findData(QVariant(2.0)), 0);
            EXPECT_GE(d.cmbMotivo->findData(QVariant(3.0)), 0);
            EXPECT_EQ(d.cmbMotivo->currentData().toDouble(), 0.0);
            // With motivo 0 the lookup is for 0.0, which belongs to none of the three reasons, so
            // the confirm goes ahead without one.
            d.cmbMotivo->setCurrentIndex(d.cmbMotivo->findData(QVariant(double(motivo))));
            d.btnConfirmarClick();
            return ui::Result::Ok;
        });
    }
};

// The buttons follow the focused order: a load sent to dispatch, a cancelled order (whatever the
// right), the user's right to cancel, a contract.
TEST_F(ComandosListaTest, EstadoDosBotoes)
{
    // The first fields describe the order and the user; the last three are the expected enabled
    // states.
    struct Caso
    {
        const char *nome;
        int direitoCancelar;
        int romaneio; ///< -1 none; else EXPEDIDO of the order's load
        bool cancelado;
        bool contrato;
        bool carregamento, cancela, altera;
    };
    // Each case changes one thing against the first. A load blocks the load button once it is sent
    // and leaves cancelling open; a cancelled order loses both; a contract takes away just the
    // change button.
    const Caso casos[] = {
        {"livre", 1, -1, false, false, true, true, true},
        {"sem direito de cancelar", 0, -1, false, false, true, false, true},
        {"em romaneio não expedido", 1, 0, false, false, true, true, true},
        {"em romaneio expedido", 1, 1, false, false, false, true, true},
        {"cancelado com direito", 1, -1, true, false, false, false, true},
        {"com contrato", 1, -1, false, true, true, true, false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        direito("cancelar_pedido", k.direitoCancelar);
        Pedido p;
        p.situacao = k.cancelado ? QStringLiteral("C") : QStringLiteral("A");
        const qint64 pe = pedido(p);
        // -1 leaves the order without a load; 0 and 1 both create one and pass the number on as
        // its EXPEDIDO.
        if (k.romaneio >= 0)
            altera(pe, QStringLiteral("sequencial_romaneio = $2"), {romaneio(k.romaneio)});
        if (k.contrato)
            altera(pe, QStringLiteral("id_contrato = 77"));
        // The button states belong to the current order, so the list is opened on this one before
        // they are read.
        TF_DigitacaoPedido &l = listaDoPedido(pe, QStringLiteral("CA"));
        EXPECT_EQ(l.B_Carregamento->isEnabled(), k.carregamento);
        EXPECT_EQ(l.B_Cancela->isEnabled(), k.cancela);
        EXPECT_EQ(l.B_Altera->isEnabled(), k.altera);
        // Moving stays enabled in each of these states; its refusals come as messages after the
        // click.
        EXPECT_TRUE(l.B_MoverPedido->isEnabled());
    }
}

// The load button hands the orders the grid shows over under key 2 (the print marks play no
// part) to the registered load window, after checking the user's right; with no orders listed the
// key is left empty. Without a registered window the button fails loudly.
TEST_F(ComandosListaTest, CarregamentoPassaOsPedidosDaGrade)
{
    QList<bool> aberturas;
    // The registered function outlives this statement and holds a reference to a local list, so it
    // must be taken out before the test returns.
    RegistraAberturaRomaneio([&](TF_DigitacaoPedido &, bool selecao) { aberturas << selecao; });
    // Clears the registration on the way out, even when an ASSERT ends the test early. Otherwise a
    // later click could call into a list that no longer exists.
    struct Desregistra
    {
        ~Desregistra() { RegistraAberturaRomaneio({}); }
    } desregistra;
    // One order belongs to the default customer and two to another, so a filter on the second
    // customer separates what the grid shows from what the search found.
    const qint64 outroCliente = c->cliente(QStringLiteral("22222222000191"));
    const qint64 a = pedido();
    Pedido p;
    p.cliente = outroCliente;
    const qint64 b = pedido(p);
    const qint64 d = pedido(p);
    // Both clocks give the fixture's day while this object lives, so the search does not depend on
    // the real date.
    const ui::ScopedClocks relogio(ui::fixedClock(as(c->dia)), ui::fixedClock(as(c->dia)));
    TF_DigitacaoPedido &l = abreLista();
    l.B_LocalizaClick();
    ASSERT_EQ(listados().size(), 3);
    QList<qint64> entregues;
    int pesquisas = 0;
    // The original handler is copied before it is replaced; the wrapper would otherwise call
    // itself without end.
    const auto pesquisa = l.B_Localiza->OnClick;
    // The load command runs a search of its own once the load window is done. The wrapper uses
    // that moment to read the keys handed over and to see that ChamadaTelaDetalhe is set while the
    // command works.
    l.B_Localiza->OnClick = [&] {
        ++pesquisas;
        EXPECT_TRUE(l.ChamadaTelaDetalhe);
        entregues.clear();
        // string_agg over no rows gives null, not an empty list. Skipping empty parts below then
        // leaves entregues empty instead of adding a 0.
        const QString ns = sql(QStringLiteral("SELECT string_agg(numero::text, ',' ORDER BY "
                                              "numero) FROM nuvra.clausula_in WHERE chave = 2"))
                               .toString();
        for (const QString &n : ns.split(QLatin1Char(','), Qt::SkipEmptyParts))
            entregues << n.toLongLong();
        pesquisa();
    };

    // without the right: the warning, and nothing handed over
    l.B_CarregamentoClick();
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral(
                  "Atenção! Usuário sem permissão para gerar romaneio! Verifique!")});
    // The refusal comes before the search, so the wrapper has not run and the load window was not
    // opened.
    EXPECT_EQ(pesquisas, 0);

    c->comoAdministrador();
    // The list stays open while the right is granted. The next click accepts it, so the right is
    // looked up at the click and not when the list opens.
    direito("permite_gerar_rom_tela_pedido", 1);
    c->comoUsuario();
    // Hides the default customer's order in the grid while the search result still holds three.
    // The hand-over must follow the grid and give two.
    l.view_Pedido
        ->setColumnFilter(l.view_Pedido->columnByField(QStringLiteral("CODIGO_CLIENTE"))->index(),
                          {Value(outroCliente)});
    // Turns the print marks around before the click; the keys handed over must be the same as
    // without it.
    l.b_InverterSelecaoClick();
    l.B_CarregamentoClick();
    EXPECT_EQ(pesquisas, 1);
    // The flag tells the window whether orders were handed over: true here, false for the empty
    // list below.
    EXPECT_EQ(aberturas, QList<bool>{true});
    // The keys were read in ascending order, so the expected pair is sorted in the same way.
    EXPECT_EQ(entregues, (QList<qint64>{std::min(b, d), std::max(b, d)}));
    EXPECT_FALSE(l.ChamadaTelaDetalhe);
    Q_UNUSED(a);

    // an empty list: the key is emptied
    l.Word_Search->setText(QStringLiteral("1"));
    l.ComboCampo->setCurrentIndex(0);
    l.B_LocalizaClick();
    ASSERT_TRUE(listados().isEmpty());
    // There is no current order now, so the button is enabled by hand to go through the command
    // with an empty list.
    l.B_Carregamento->setEnabled(true);
    l.B_CarregamentoClick();
    EXPECT_EQ(pesquisas, 2);
    EXPECT_EQ(aberturas, (QList<bool>{true, false}));
    EXPECT_TRUE(entregues.isEmpty());

    // An empty function counts as no registration. The click then throws before its search, which
    // is why the count stays at 2.
    RegistraAberturaRomaneio({});
    EXPECT_THROW(l.B_CarregamentoClick(), erp::Error);
    EXPECT_EQ(pesquisas, 2);
}

// One freight modality per load when the company asks for it (orders without one count as one
// more modality); with the check off no query runs.
TEST_F(ComandosListaTest, ModalidadeDeFreteDoRomaneio)
{
    struct Caso
    {
        const char *nome;
        int valida;
        QList<Value> modalidades; ///< one order per value
        bool resposta;
    };
    // Value() is a null modality. It has to be counted on purpose, since count(DISTINCT ...) in
    // SQL passes over nulls and would see {1, null} as one modality. A load without orders has
    // nothing to mix and passes.
    const Caso casos[] = {
        {"sem validação, misturado", 0, {Value(1), Value(2)}, true},
        {"uma modalidade", 1, {Value(1), Value(1)}, true},
        {"duas modalidades", 1, {Value(1), Value(2)}, false},
        {"uma e nenhuma", 1, {Value(1), Value()}, false},
        {"romaneio sem pedidos", 1, {}, true},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra_ven.parametros SET validar_tipo_frete_romaneio = $2 "
                           "WHERE codigo_empresa = $1"),
            {c->empresa, k.valida});
        // A new load per case keeps the orders of earlier cases out of the count.
        const qint64 r = romaneio(0);
        for (const Value &m : k.modalidades)
            altera(pedido(),
                   QStringLiteral("sequencial_romaneio = $2, codigo_modalidade_frete = $3"),
                   {r, m});
        TF_DigitacaoPedido &l = abreLista();
        // The check reads the company's setting from this query, so it is opened for the company
        // after the setting was written.
        l.Q_Parametros->setParam(QStringLiteral("codigo_empresa"), Value(c->empresa));
        l.Q_Parametros->open();
        m_dialogs.clearRecords();
        EXPECT_EQ(l.ValidaTipoFretePedidoRomaneio(double(r)), k.resposta);
        // Agreement is silent; a refusal shows exactly one warning. The carriage return in the
        // expected text is part of the comparison.
        if (k.resposta) {
            EXPECT_TRUE(m_dialogs.messages().isEmpty());
        } else {
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            EXPECT_EQ(m_dialogs.lastMessage().caption, QStringLiteral("Atenção"));
            EXPECT_EQ(m_dialogs.lastMessage().icon, ui::Icon::Warning);
            EXPECT_EQ(m_dialogs.lastMessage().text,
                      QStringLiteral("Atenção!\rNão podem ser misturados em um mesmo Romaneio "
                                     "pedidos com Modalidades de Frete diferentes. Verifique!"));
        }
    }
}

// A customer with an overdue receivable and an older returned cheque: the question names the
// older date; "No" refuses, a login the user closes refuses; without debts (or with the check
// off at the company) the session's user is recorded.
TEST_F(ComandosListaTest, ClienteInadimplenteNoRomaneio)
{
    // A fixed day, because the ages of the debts below and the date in the question are counted
    // from it.
    const QDate hoje(2031, 3, 14);
    const ui::ScopedClocks relogio(ui::fixedClock(as(hoje)), ui::fixedClock(as(hoje)));
    const qint64 especie = sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca (descricao, "
                                              "tipo) VALUES ('Carteira', 'CO') "
                                              "RETURNING id_especie_cobranca"))
                               .toInt();
    // This receivable fell due 3 days ago and the cheque below 10 days ago, so the question must
    // name the cheque's date. The settled receivable is the oldest, at 30 days, and would take its
    // place if it were counted; the one due today is not late yet.
    sql(QStringLiteral("INSERT INTO nuvra_fin.titulo_receber (valor, codigo_cliente, "
                       "id_especie_cobranca, numero_documento, data_vencimento, "
                       "codigo_empresa_local) VALUES (100, $1, $2, 'D-1', $3, $4)"),
        {c->clientePadrao, especie, as(hoje.addDays(-3)), c->empresa});
    // settled, or not yet due: not overdue
    sql(QStringLiteral("INSERT INTO nuvra_fin.titulo_receber (valor, codigo_cliente, "
                       "id_especie_cobranca, data_vencimento, data_baixa, codigo_empresa_local) "
                       "VALUES (5, $1, $2, $3, $3, $4), (6, $1, $2, $5, NULL, $4)"),
        {c->clientePadrao, especie, as(hoje.addDays(-30)), c->empresa, as(hoje)});
    sql(QStringLiteral("INSERT INTO nuvra_fin.motivo_devolucao VALUES (11, 'Sem fundos')"));
    const qint64 cheque = sql(QStringLiteral(
                                  "INSERT INTO nuvra_fin.cheque_pre (codigo_cliente, "
                                  "numero, vencimento, valor, codigo_empresa_local) "
                                  "VALUES ($1, 4455, $2, 50, $3) RETURNING id_cheque_pre"),
                              {c->clientePadrao, as(hoje.addDays(-10)), c->empresa})
                              .toInt();
    // The cheque counts as a debt through this movement with its return reason; the row in
    // cheque_pre alone does not say that it came back.
    sql(QStringLiteral("INSERT INTO nuvra_fin.movimento_cheque_pre (id_cheque_pre, tipo, "
                       "id_motivo_devolucao) VALUES ($1, 2, 11)"),
        {cheque});
    const QString razao = sql(QStringLiteral("SELECT razao_social FROM nuvra_fin.cliente WHERE "
                                             "codigo_cliente = $1"),
                              {c->clientePadrao})
                              .toString();

    TF_DigitacaoPedido &l = abreLista();
    // The list takes its keys as double, so they are converted once here.
    const double cliente = double(c->clientePadrao);
    const double empresa = double(c->empresa);

    // the check is off at the company: nothing asked
    EXPECT_TRUE(l.validaClienteInadimplenteRomaneio(cliente, empresa));
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    // With the check off the session's user is recorded as the one who included the order, with
    // the clock's day, so the fields are filled even when nobody was asked.
    EXPECT_EQ(l.usuarioInclusaoRomaneio, c->usuario);
    EXPECT_EQ(l.dataInclusaoRomaneio, as(hoje));

    c->comoAdministrador();
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET valida_cliente_dev_romaneio = 1 WHERE "
                       "codigo_empresa = $1"),
        {c->empresa});
    c->comoUsuario();
    // Emptied so that the refusals below can show that they record nobody; the first call has just
    // filled it.
    l.usuarioInclusaoRomaneio.clear();
    m_dialogs.pushAnswer(ui::Result::No);
    EXPECT_FALSE(l.validaClienteInadimplenteRomaneio(cliente, empresa));
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    const ui::Message pergunta = m_dialogs.lastMessage();
    EXPECT_EQ(pergunta.caption, QStringLiteral(".:Aviso:."));
    EXPECT_EQ(pergunta.icon, ui::Icon::Confirmation);
    EXPECT_EQ(pergunta.text,
              QStringLiteral("O cliente \"%1 - %2\" possui título vencido desde 04/03/2031. "
                             "Confirma a inclusão deste pedido no Romaneio?")
                  .arg(c->clientePadrao)
                  .arg(razao));
    // "No" ends the matter at the question: the login window is not opened.
    EXPECT_TRUE(m_dialogs.modalRuns().isEmpty());

    // "Yes", then the supervisor closes the login: refused, the login freed
    m_dialogs.pushAnswer(ui::Result::Yes);
    bool logou = false;
    // The handler notes that the login opened and closes it without a user, as a supervisor who
    // gives up would.
    m_dialogs.onModal(QStringLiteral("F_Login_Confirmacao"), [&](QWidget *) {
        logou = true;
        return ui::Result::Cancel;
    });
    EXPECT_FALSE(l.validaClienteInadimplenteRomaneio(cliente, empresa));
    EXPECT_TRUE(logou);
    // The global pointer is null again after the command, so a later call starts with a new login
    // window.
    EXPECT_EQ(F_Login_Confirmacao, nullptr);
    EXPECT_TRUE(l.usuarioInclusaoRomaneio.isEmpty());

    // another company: its debts only
    EXPECT_TRUE(l.validaClienteInadimplenteRomaneio(cliente, empresa + 1000));
}

// A supervisor confirms the inclusion of an overdue customer: only one whose password the server
// checked and who holds the right; he is recorded as the one who authorised it.
class SupervisorInadimplenteTest : public ComandosListaTest
{
protected:
    // Needs the parent's set-up first. It adds two logins that differ in one right, switches the
    // check on and gives the default customer a debt that is one day old.
    void SetUp() override
    {
        ComandosListaTest::SetUp();
        // Logins with a password are made outside the test's transaction, so the login window's
        // own connection can use them.
        const qint64 k = c->chave();
        // Database roles belong to the whole server and these are made outside the transaction, so
        // the names carry a key that keeps parallel runs apart.
        comDireito = QStringLiteral("SUPDEV_%1").arg(k);
        semDireito = QStringLiteral("SUPSEM_%1").arg(k);
        // Both get the same password, so a different outcome can come only from the right and not
        // from the login.
        for (const QString &papel : {comDireito, semDireito})
            logins.cria(papel, QStringLiteral("senha#forte2"));
        // 1 and 0 are the right itself. The name column gets the login too, since $1 is used
        // twice.
        for (const auto &[papel, permite] : {std::pair{comDireito, 1}, std::pair{semDireito, 0}})
            sql(QStringLiteral("INSERT INTO nuvra_rh.funcionario (nome, username, "
                               "permite_cliente_dev_romaneio) VALUES ($1, $1, $2)"),
                {papel, permite});
        sql(QStringLiteral("UPDATE nuvra_ven.parametros SET valida_cliente_dev_romaneio = 1 WHERE "
                           "codigo_empresa = $1"),
            {c->empresa});
        const qint64 especie
            = sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) VALUES "
                                 "('Carteira', 'CA') RETURNING id_especie_cobranca"))
                  .toInt();
        // Due the day before the fixture's day, and the test holds the clock on that day. That is
        // enough to be late and to bring up the question.
        sql(QStringLiteral("INSERT INTO nuvra_fin.titulo_receber (valor, codigo_cliente, "
                           "id_especie_cobranca, data_vencimento, codigo_empresa_local) "
                           "VALUES (100, $1, $2, $3, $4)"),
            {c->clientePadrao, especie, QDateTime(c->dia.addDays(-1), QTime()), c->empresa});
    }

    Logins logins;
    QString comDireito;
    QString semDireito;
};

TEST_F(SupervisorInadimplenteTest, SoQuemTemODireitoLibera)
{
    const ui::ScopedClocks relogio(ui::fixedClock(as(c->dia)), ui::fixedClock(as(c->dia)));
    struct Caso
    {
        const char *nome;
        QString usuario;
        bool resposta;
        const char *mensagem; ///< after the question; empty: none
    };
    const Caso casos[] = {
        {"com o direito", comDireito, true, ""},
        {"sem o direito",
         semDireito,
         false,
         "O usuário informado não possue permissão para incluir Cliente Inadimplente na "
         "Montagem de Romaneio!"},
    };
    // One list serves both cases, which is why the recorded user and the messages are cleared at
    // the start of each.
    TF_DigitacaoPedido &l = abreLista();
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        // The first case records the supervisor. Without this the second would still find him and
        // its check for an empty user would fail.
        l.usuarioInclusaoRomaneio.clear();
        m_dialogs.clearRecords();
        // No answer is queued for the question before the login; the case relies on the one
        // m_dialogs gives by itself leading on to this window.
        m_dialogs.onModal(QStringLiteral("F_Login_Confirmacao"), [&](QWidget *w) {
            auto &d = *static_cast<TF_Login_Confirmacao *>(w);
            d.Usuario->setText(k.usuario);
            d.Senha->setText(QStringLiteral("senha#forte2"));
            d.B_OK->Click();
            // True in both cases: the password is right either way, and the missing right is found
            // by the list after the login has succeeded.
            EXPECT_TRUE(d.conectou);
            return ui::Result::Ok;
        });
        EXPECT_EQ(l.validaClienteInadimplenteRomaneio(double(c->clientePadrao), double(c->empresa)),
                  k.resposta);
        EXPECT_EQ(F_Login_Confirmacao, nullptr);
        const QStringList t = textos();
        ASSERT_FALSE(t.isEmpty());
        // The first message is the question, so the rest starts at 1. An empty text in the case
        // stands for no further message.
        EXPECT_EQ(t.mid(1),
                  *k.mensagem ? QStringList{QString::fromUtf8(k.mensagem)} : QStringList{});
        if (k.resposta) {
            EXPECT_EQ(l.usuarioInclusaoRomaneio, comDireito);
            EXPECT_EQ(l.dataInclusaoRomaneio, as(c->dia));
        } else {
            EXPECT_TRUE(l.usuarioInclusaoRomaneio.isEmpty());
        }
    }
}

// Cancelling the current order: the refusals leave the order as it was; a reason is required;
// an invoiced order asks again unless a valid invoice holds it.
TEST_F(ComandosListaTest, CancelamentoDoPedido)
{
    const QDate hoje(2031, 3, 14);
    const ui::ScopedClocks relogio(ui::fixedClock(as(hoje)), ui::fixedClock(as(hoje)));
    // Granted once for the whole test, so that no case is turned down for the lack of it.
    direito("cancelar_pedido", 1);
    // A card kind with another integration type than the default; the last case puts it on an
    // order that has a link.
    const qint64 especieOutra = sql(QStringLiteral(
                                        "INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo, "
                                        "tipo_integracao_api) VALUES ('Cartão', 'CT', 2) "
                                        "RETURNING id_especie_cobranca"))
                                    .toInt();
    struct Caso
    {
        const char *nome;
        // Brings the order into the state of the case. It runs before the row is copied, so its
        // own changes are not taken for changes by the command.
        std::function<void(qint64)> prepara;
        QList<ui::Result> respostas; ///< answers of the questions, in order
        int motivo;                  ///< chosen in the dialog (0: none)
        bool dialogo;                ///< the reason dialog opens
        bool cancela;
        QStringList mensagens; ///< every message, in order ("?" stands for the order key)
    };
    const QString pergunta = QStringLiteral("Deseja cancelar o pedido selecionado ?");
    // A valid invoice or an incident report stops the cancel before the reason dialog, and a
    // routing link does so when its question gets "No". A cancelled invoice only adds a question,
    // so that case needs two answers. In the last case the dialog opens and is confirmed, yet no
    // message follows and the order stays as it was.
    const Caso casos[] = {
        {"com motivo", [](qint64) {}, {ui::Result::Yes}, 2, true, true, {pergunta}},
        {"não confirma", [](qint64) {}, {ui::Result::No}, 2, false, false, {pergunta}},
        {"sem motivo",
         [](qint64) {},
         {ui::Result::Yes},
         0,
         true,
         false,
         {pergunta, QStringLiteral("É Necessário Informar o Motivo de Cancelamento!")}},
        {"boletim de ocorrência",
         [this](qint64 p) {
             sql(QStringLiteral("INSERT INTO nuvra_ven.boletim_pedido_refaturado VALUES (987, $1)"),
                 {p});
         },
         {ui::Result::Yes},
         2,
         false,
         false,
         {pergunta,
          QStringLiteral("Não é possivel Cancelar o Pedido ?, ele esta vinculado ao Boletim de "
                         "Ocorrencia 987")}},
        {"nota válida",
         [this](qint64 p) { nota(p, QStringLiteral("I")); },
         {ui::Result::Yes},
         2,
         false,
         false,
         {pergunta,
          QStringLiteral("É necessário cancelar a(s) nota(s) referente(s) a este pedido! ")}},
        {"nota cancelada",
         [this](qint64 p) { nota(p, QStringLiteral("C")); },
         {ui::Result::Yes, ui::Result::Yes},
         3,
         true,
         true,
         {pergunta, QStringLiteral("Confirma o cancelamento do pedido?")}},
        {"roteirizador não confirmado",
         [this](qint64 p) {
             sql(QStringLiteral("INSERT INTO nuvra_ven.retorno_roteirizador_pedido "
                                "(id_retorno_roteirizador, sequencial_pedido, codigo_empresa) "
                                "VALUES (55, $1, $2)"),
                 {p, c->empresa});
         },
         {ui::Result::Yes, ui::Result::No},
         2,
         false,
         false,
         {pergunta,
          QStringLiteral("O pedido que está tentando cancelar está vinculado ao roteirizador 55, "
                         "deseja realmente cancelar o pedido?")}},
        {"cartão de outra integração",
         [&, this](qint64 p) {
             altera(p, QStringLiteral("id_especie_cobranca = $2, id_link = 'L-1'"), {especieOutra});
         },
         {ui::Result::Yes},
         2,
         true,
         false,
         {pergunta}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        const qint64 p = pedido();
        k.prepara(p);
        const QString antes = linhaPedido(p);
        // Opened after the preparation, so the list reads the order with its invoice, link or
        // report in place.
        TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("CA"));
        m_dialogs.clearRecords();
        for (ui::Result r : k.respostas)
            m_dialogs.pushAnswer(r);
        bool abriu = false;
        // Registered even where no dialog is expected; abriu then shows whether it opened.
        confirmaMotivo(k.motivo, &abriu);
        // Saying "No" to the routing question ends in an Abort, while "No" to the first question
        // simply returns. Both branches compare the name, so an Abort in the wrong case fails, and
        // so does a missing one.
        try {
            l.B_CancelaClick();
            EXPECT_NE(k.nome, std::string("roteirizador não confirmado"));
        } catch (const erp::Abort &) {
            EXPECT_EQ(k.nome, std::string("roteirizador não confirmado"));
        }
        EXPECT_EQ(abriu, k.dialogo);
        EXPECT_EQ(F_DigitacaoPedidoCancelamento, nullptr);
        QStringList esperadas = k.mensagens;
        // The pattern includes the comma because other messages contain real question marks. With
        // key 42 "Pedido ?, ele" becomes "Pedido 42, ele" and "selecionado ?" is left alone.
        esperadas.replaceInStrings(QStringLiteral("?,"), QString::number(p) + QStringLiteral(","));
        EXPECT_EQ(textos(), esperadas);
        // Nothing may be left in the queue: an unused answer means that an expected question was
        // not asked.
        EXPECT_EQ(m_dialogs.pendingAnswers(), 0);
        c->comoAdministrador();
        if (k.cancela) {
            EXPECT_EQ(situacao(p), QStringLiteral("C"));
            EXPECT_EQ(sql(QStringLiteral("SELECT sequencial_motivo_cancelamento FROM "
                                         "nuvra_ven.pedido WHERE sequencial_pedido = $1"),
                          {p})
                          .toInt(),
                      k.motivo);
            // The stored moment is the fixed clock's midnight, so an exact comparison is possible.
            EXPECT_EQ(sql(QStringLiteral("SELECT data_cancelamento FROM nuvra_ven.pedido WHERE "
                                         "sequencial_pedido = $1"),
                          {p}),
                      Value(as(hoje)));
            // the list read again keeps the order current, now cancelled
            EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("CONDICAO_PEDIDO")).asString(),
                      QStringLiteral("CANCELADO"));
            EXPECT_FALSE(l.B_Cancela->isEnabled());
        } else {
            // The full row is compared, so a refusal that touched a single column would show.
            EXPECT_EQ(linhaPedido(p), antes);
        }
    }
}

// A cancellation the database refuses reaches the user as an error, changes nothing and keeps
// the dialog open: someone cancelled the order meanwhile, or the user's cancel right was taken
// away after the list enabled the command (the routine checks the login's right itself).
TEST_F(ComandosListaTest, CancelamentoRecusadoPeloBancoNaoMudaNada)
{
    struct Caso
    {
        const char *nome;
        // The change made behind the list's back, after it has read the order and enabled its
        // button.
        std::function<void(qint64)> entretanto;
        QString mensagem; ///< "?" stands for the order key
    };
    const Caso casos[] = {
        {"cancelado por outro",
         [this](qint64 p) {
             altera(p, QStringLiteral("situacao = 'C', sequencial_motivo_cancelamento = 3"));
         },
         QStringLiteral("Pedido ? não encontrado ou já cancelado.")},
        {"direito retirado",
         [this](qint64) { direito("cancelar_pedido", 0); },
         QStringLiteral("Usuário sem permissão para cancelar pedidos.")},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        const qint64 p = pedido();
        direito("cancelar_pedido", 1);
        TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("CA"));
        // The point of the test rests on this: the list believes that the order can be cancelled,
        // so the refusal must come later, from the database.
        ASSERT_TRUE(l.B_Cancela->isEnabled());
        c->comoAdministrador();
        k.entretanto(p);
        // Copied after the meanwhile change, which is itself a change to the row in the first
        // case.
        const QString antes = linhaPedido(p);
        // Back to the user, since the routine judges the right of the login that calls it.
        c->comoUsuario();
        bool ficouAberto = false;
        QString recusa;
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoCancelamento"), [&](QWidget *w) {
            auto &d = *static_cast<TF_DigitacaoPedidoCancelamento *>(w);
            d.cmbMotivo->setCurrentIndex(d.cmbMotivo->findData(QVariant(2.0)));
            try {
                d.btnConfirmarClick();
                // Reached only if the confirm did not throw. It records the failure and lets the
                // handler go on to close the dialog.
                ADD_FAILURE() << "not refused";
            } catch (const erp::Error &e) {
                recusa = e.message();
            }
            // Has to be read before the next line, because leaving the dialog gives it a result.
            // None together with still being modal means that the user could try again.
            ficouAberto = d.isModal() && d.modalResult() == ui::Result::None;
            d.B_Sair->Click();
            return ui::Result::Cancel;
        });
        l.B_CancelaClick();
        EXPECT_TRUE(ficouAberto);
        // The message is copied because the case is const. With key 42 it reads "Pedido 42 não
        // encontrado ou já cancelado."; the second message has no mark and stays as it is.
        EXPECT_EQ(recusa, QString(k.mensagem).replace(QLatin1Char('?'), QString::number(p)));
        c->comoAdministrador();
        EXPECT_EQ(linhaPedido(p), antes);
    }
}

// Moving: the refusals in their order of precedence (a load first), then a move that copies the
// order with its items into the other company and cancels the original, and a destination the
// user may not use, which changes nothing.
TEST_F(ComandosListaTest, MoverPedido)
{
    struct Caso
    {
        const char *nome;
        bool romaneio, cancelado, aberto;
        const char *mensagem;
    };
    // Each case drops the condition that won before: with all three the load is named, without it
    // the cancellation, and last the open order.
    const Caso casos[] = {
        {"tudo", true, true, true, "já foi adicionado no Romaneio"},
        {"cancelado e aberto", false, true, true, "encontra-se cancelado"},
        {"aberto", false, false, true, "encontra-se aberto"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        Pedido d;
        d.situacao = k.cancelado ? QStringLiteral("C") : QStringLiteral("A");
        // The fixture stores "closed", so an open order is 0.
        d.fechado = k.aberto ? 0 : 1;
        const qint64 p = pedido(d);
        qint64 r = 0;
        if (k.romaneio) {
            r = romaneio(0);
            altera(p, QStringLiteral("sequencial_romaneio = $2"), {r});
        }
        TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("CA"));
        m_dialogs.clearRecords();
        l.B_MoverPedidoClick();
        // Exactly one message, though the first case has three grounds: the first one found ends
        // the command.
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        EXPECT_TRUE(m_dialogs.lastMessage().text.contains(QString::fromUtf8(k.mensagem)));
        if (k.romaneio) {
            EXPECT_EQ(m_dialogs.lastMessage().text,
                      QStringLiteral("Atenção! Não é possível mover este pedido pois o mesmo já "
                                     "foi adicionado no Romaneio %1! Por favor verifique.")
                          .arg(r));
        }
        EXPECT_TRUE(m_dialogs.modalRuns().isEmpty());
    }

    c->comoAdministrador();
    const qint64 destino = c->novaEmpresa(QStringLiteral("Filial Destino"));
    // The destination gets a settings row of its own before anything is moved there.
    sql(QStringLiteral("INSERT INTO nuvra_ven.parametros (codigo_empresa) VALUES ($1)"), {destino});
    const qint64 vedada = c->novaEmpresa(QStringLiteral("Filial Vedada"));
    // Takes away the grant on this company, which is what makes it a destination the user may not
    // use.
    sql(QStringLiteral("DELETE FROM nuvra.empresa_usuario WHERE codigo_empresa = $1"), {vedada});
    const qint64 p = pedido();
    item(p, 2, 39.81);
    item(p, 3, 20);
    const QString antes = linhaPedido(p);
    // the test's customer's orders (other tests write orders of their own meanwhile)
    const auto pedidos = [this] {
        return sql(QStringLiteral(
                       "SELECT count(*) FROM nuvra_ven.pedido WHERE codigo_cliente = $1"),
                   {c->clientePadrao})
            .toInt();
    };
    // Counted before the move, so a copy left behind by the refused attempt would show as one
    // more.
    const qint64 quantos = pedidos();
    TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("CA"));

    // a destination the user may not use (not offered; chosen by hand): refused, nothing changed
    m_dialogs.clearRecords();
    m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoMover"), [&](QWidget *w) {
        auto &m = *static_cast<TF_DigitacaoPedidoMover *>(w);
        // One entry, the allowed destination. The forbidden company is missing, and so is the one
        // the order is in.
        EXPECT_EQ(m.ComboEmpresa->count(), 1);
        m.ComboEmpresa->addItem(QStringLiteral("vedada"), QVariant(double(vedada)));
        m.ComboEmpresa->setCurrentIndex(1);
        // The entry was added by hand at index 1, so the combo's own filter is bypassed and the
        // refusal has to come from the confirm itself.
        EXPECT_THROW(m.B_ConfirmarClick(), std::exception);
        m.B_Sair->Click();
        return ui::Result::Cancel;
    });
    l.B_MoverPedidoClick();
    c->comoAdministrador();
    EXPECT_EQ(linhaPedido(p), antes);
    // The original is unchanged and no copy exists, so the refused move left neither half of its
    // work.
    EXPECT_EQ(pedidos(), quantos);

    // The checks above ran as the administrator; the move itself must run with the user's rights.
    c->comoUsuario();
    m_dialogs.clearRecords();
    m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoMover"), [&](QWidget *w) {
        auto &m = *static_cast<TF_DigitacaoPedidoMover *>(w);
        EXPECT_EQ(F_DigitacaoPedidoMover, &m);
        EXPECT_EQ(m.txtPedido->text(), QString::number(p));
        EXPECT_TRUE(m.txtEmpresa->text().startsWith(QString::number(c->empresa) + " - "));
        // Brazilian notation, with a point for thousands and a comma for decimals.
        EXPECT_EQ(m.txtTotalPedido->text(), QStringLiteral("1.396,20"));
        EXPECT_EQ(m.ComboEmpresa->currentData().toDouble(), double(destino));
        m.B_ConfirmarClick();
        return ui::Result::None;
    });
    l.B_MoverPedidoClick();
    EXPECT_EQ(F_DigitacaoPedidoMover, nullptr);
    // The question names order, source and destination in that order. No answer was queued for it,
    // so the move goes ahead on the one m_dialogs gives by itself.
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral("O Pedido %1 será cancelado na Empresa %2 e será movido "
                                         "para a Empresa %3. Confirma a operação?")
                              .arg(p)
                              .arg(c->empresa)
                              .arg(destino)});
    c->comoAdministrador();
    EXPECT_EQ(situacao(p), QStringLiteral("C"));
    // The join gives one row per copied item, so 2 stands for one active order with both items. A
    // second copy would give 4, a lost item 1.
    EXPECT_EQ(sql(QStringLiteral(
                      "SELECT count(*) FROM nuvra_ven.pedido n JOIN nuvra_ven.item_pedido i ON "
                      "i.sequencial_pedido = n.sequencial_pedido WHERE n.codigo_empresa = $1 "
                      "AND n.codigo_cliente = $2 AND n.situacao = 'A'"),
                  {destino, c->clientePadrao})
                  .toInt(),
              2);
}

// The stock balance shows the region's or the team's allocations of the list's day, by the
// company's list setting, in a window that opens showing each of its columns whole; with
// neither, an empty grid and nothing to print.
TEST_F(ComandosListaTest, SaldoDeEstoque)
{
    qint64 codigoEquipe = 0;
    // A team has two keys: the returned id goes into the allocation rows, and the code, filled
    // through the pointer, is what the user types in the search box.
    const qint64 equipe = c->equipe(Value(c->grupoPadrao), &codigoEquipe);
    const qint64 venda
        = sql(QStringLiteral("INSERT INTO nuvra_ven.disponibilidade_venda (codigo_empresa, data) "
                             "VALUES ($1, $2) RETURNING id_disponibilidade_venda"),
              {c->empresa, as(c->dia)})
              .toInt();
    // Ties a product to the day's availability and returns the key that both the region and the
    // team rows refer to.
    const auto produto = [&](qint64 sequencial) {
        return sql(QStringLiteral("INSERT INTO nuvra_ven.disponibilidade_produto "
                                  "(id_disponibilidade_venda, sequencial_produto) VALUES ($1, $2) "
                                  "RETURNING id_disponibilidade_produto"),
                   {venda, sequencial})
            .toInt();
    };
    const qint64 dp1 = produto(produtoUnidade);
    const qint64 dp2 = produto(produtoPeca);
    // The balance is initial plus reallocated less sold. The first product gives 100 + 20 - 30 =
    // 90. The second would give 0 + 5 - 1 = 4, but with an initial quantity of 0 it is not listed,
    // hence the single value in the region case.
    sql(QStringLiteral("INSERT INTO nuvra_ven.disponibilidade_regiao (id_disponibilidade_produto, "
                       "sequencial_regiao_venda, quantidade_inicial, quantidade_realocada, "
                       "vendido) VALUES ($1, $3, 100, 20, 30), ($2, $3, 0, 5, 1)"),
        {dp1, dp2, c->regiaoPadrao});
    // A null in sold counts as nothing sold: the first product keeps its 40 and the second has 7 -
    // 2 = 5.
    sql(QStringLiteral("INSERT INTO nuvra_ven.disponibilidade_equipe_venda "
                       "(id_disponibilidade_produto, id_equipe_venda, quantidade_inicial, "
                       "vendido) VALUES ($1, $3, 40, NULL), ($2, $3, 7, 2)"),
        {dp1, dp2, equipe});

    struct Caso
    {
        const char *filtro;
        int campo;
        qint64 valor;
        QList<double> disponivel; ///< per row, in product order; empty: no query
    };
    // The setting decides which search field matters: index 6 is read as the region and index 5 as
    // the team. "X" is neither, so no query may run.
    const Caso casos[] = {
        {"R", 6, c->regiaoPadrao, {90}},
        {"E", 5, codigoEquipe, {40, 5}},
        {"X", 0, 0, {}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.filtro);
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra_ven.parametros SET filtro_digitacao_pedido = $2 WHERE "
                           "codigo_empresa = $1"),
            {c->empresa, QString::fromLatin1(k.filtro)});
        TF_DigitacaoPedido &l = abreLista();
        l.Data->setDate(c->dia);
        l.ComboCampo->setCurrentIndex(k.campo);
        l.Word_Search->setText(QString::number(k.valor));
        bool abriu = false;
        // The checks sit in the handler because the window and its query exist only while the
        // modal is open.
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoConsultaSaldo"), [&](QWidget *w) {
            abriu = true;
            auto &d = *static_cast<TF_DigitacaoPedidoConsultaSaldo *>(w);
            EXPECT_EQ(d.vFiltro_digitacao_pedido, QString::fromLatin1(k.filtro));
            db::Query *q = d.DBGrid1->dataSet();
            if (k.disponivel.isEmpty()) {
                EXPECT_TRUE(q == nullptr || !q->isActive());
                d.SpeedButton1Click();
                // One modal run is the balance window itself, so no preview was opened for an
                // empty grid.
                EXPECT_TRUE(m_dialogs.modalRuns().size() == 1);
            } else {
                // Region and team have separate queries, and the grid must be tied to the one of
                // the setting.
                EXPECT_EQ(q, k.filtro[0] == 'R' ? d.Q_ConsultaEstoqueR : d.Q_ConsultaEstoqueE);
                QList<double> disponivel;
                for (int r = 0; r < q->recordCount(); ++r)
                    disponivel << q->valueAt(r, q->fieldByName(QStringLiteral("DISPONIVEL")).index())
                                      .toDouble();
                EXPECT_EQ(disponivel, k.disponivel);
                // the window opens showing every column whole
                QHeaderView *h = d.DBGrid1->horizontalHeader();
                // Positions are relative to the visible area. A column is whole when its left edge
                // is not below 0 and its left edge plus its width does not go past the viewport.
                for (ui::GridColumn *coluna : d.DBGrid1->columns()) {
                    const int i = coluna->index();
                    EXPECT_GE(h->sectionViewportPosition(i), 0) << coluna->caption().toStdString();
                    EXPECT_LE(h->sectionViewportPosition(i) + h->sectionSize(i),
                              d.DBGrid1->viewport()->width())
                        << coluna->caption().toStdString();
                }
                // the variant's report: its group caption, one line per product, the first on
                // grey and the next on white
                report::Report &relatorio = k.filtro[0] == 'R' ? *d.RB_RelatorioR
                                                               : *d.RB_RelatorioE;
                // The report reads the rows of the grid's own query, so paper and screen are
                // compared on the same data.
                report::QueryRowSource linhas(*q);
                const report::Document doc = RenderizaRelatorio(relatorio, &linhas);
                const QStringList t = doc.texts(0);
                EXPECT_TRUE(t.contains(QStringLiteral("Saldo Estoque")));
                EXPECT_TRUE(t.contains(k.filtro[0] == 'R' ? QStringLiteral("Região de Venda:")
                                                          : QStringLiteral("Equipe de Venda:")));
                QList<QColor> fundos;
                // Filled rectangles with a valid colour are the line backgrounds; other drawing is
                // passed over.
                for (const report::DrawOp &op : doc.page(0).ops)
                    if (op.kind == report::DrawOp::Kind::Rect && op.color.isValid())
                        fundos << op.color;
                // Cut to the number of rows: the region case has one line and expects grey alone,
                // the team case has two and expects grey, then white.
                const QList<QColor> esperados = {QColor(219, 219, 219), QColor(Qt::white)};
                EXPECT_EQ(fundos, esperados.mid(0, k.disponivel.size()));
                // Registered from inside the open balance window, because the print button opens
                // the preview on top of it.
                m_dialogs.onModal(QStringLiteral("F_Preview"),
                                  [](QWidget *) { return ui::Result::Cancel; });
                d.SpeedButton1Click();
                EXPECT_EQ(m_dialogs.modalRuns().last(), QStringLiteral("F_Preview"));
                EXPECT_EQ(F_Preview, nullptr);
            }
            return ui::Result::Cancel;
        });
        // Clears the records but keeps the handler registered above, which still has to run.
        m_dialogs.clearRecords();
        l.B_Pesquisa_PrincipalClick();
        // Without this a window that never opened would pass, since the checks inside the handler
        // would simply not run.
        EXPECT_TRUE(abriu);
        EXPECT_EQ(F_DigitacaoPedidoConsultaSaldo, nullptr);
    }

    // a region that is not a whole number: the error reaches the user, no balance is shown
    c->comoAdministrador();
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET filtro_digitacao_pedido = 'R' WHERE "
                       "codigo_empresa = $1"),
        {c->empresa});
    TF_DigitacaoPedido &l = abreLista();
    l.ComboCampo->setCurrentIndex(6);
    l.Word_Search->setText(QStringLiteral("1a"));
    m_dialogs.clearRecords();
    // The error comes before the window is made, so the global pointer is still null afterwards.
    EXPECT_THROW(l.B_Pesquisa_PrincipalClick(), erp::Error);
    EXPECT_EQ(F_DigitacaoPedidoConsultaSaldo, nullptr);
}

} // namespace
} // namespace erp::test

// The card payment of a cancelled order, against the provider faked on 127.0.0.1 (the rows are
// committed: the card client works on a connection of its own).
namespace erp::test {
namespace {

// Prepares committed, card-paid orders and compares the calls the faked provider gets. It
// remembers which grants it inserted and removes just those.
class CancelamentoCartaoTest : public CheckoutTest
{
protected:
    // The staff row and company grants of the test login are committed, and shared by the tests
    // of this suite: one test removing them while another still relies on them took the other's
    // cancel right away. The tests run one at a time, on a lock held by a session of their own.
    void SetUp() override
    {
        // The lock belongs to this session and not to a transaction, so it holds until the session
        // ends. It is taken before the parent's set-up, and a second test waits here.
        vez.reset(connect());
        execOn(vez.get(), QStringLiteral("SELECT pg_advisory_lock(72111)"));
        CheckoutTest::SetUp();
    }

    void TearDown() override
    {
        // The row is deleted only if this test inserted it; one that was there before belongs to
        // somebody else.
        if (semFuncionario)
            sql(QStringLiteral("DELETE FROM nuvra_rh.funcionario WHERE username = session_user"));
        for (const qint64 empresa : empresas)
            sql(QStringLiteral("DELETE FROM nuvra.empresa_usuario WHERE username = session_user "
                               "AND codigo_empresa = $1"),
                {Value(empresa)});
        // The deletes above come first, while the parent's connection is still in use, and the
        // lock is given up last so that the next test does not start among rows about to vanish.
        CheckoutTest::TearDown();
        vez.reset(); // the lock goes with its session
    }

    /// A card-paid order with its link that the session's user may cancel (the staff's cancel
    /// right and the order's company, granted here while the test runs).
    qint64 pedidoPagoComCartao(const Value &orderNumber)
    {
        // With ON CONFLICT DO NOTHING the RETURNING clause gives a row only for a real insert. An
        // existing staff row thus leaves the flag false, and a second order in the same test skips
        // the insert once the flag is true.
        if (!semFuncionario)
            semFuncionario = sql(QStringLiteral("INSERT INTO nuvra_rh.funcionario (nome, username, "
                                                "cancelar_pedido) VALUES ('Teste', session_user, "
                                                "1) ON CONFLICT (username) DO NOTHING RETURNING 1"))
                                 .toInt()
                             == 1;
        const qint64 p = pedido(m_especie);
        // A null order number stays null in the column, which is how a test asks for the look-up
        // through the link's payments.
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET id_link = 'lk-9', order_number_link = $1, "
                           "situacao = 'A', cartao_situacao = 'A' WHERE sequencial_pedido = $2"),
            {orderNumber, Value(p)});
        const Value empresa = sql(QStringLiteral("INSERT INTO nuvra.empresa_usuario (username, "
                                                 "codigo_empresa) SELECT session_user, "
                                                 "codigo_empresa FROM nuvra_ven.pedido WHERE "
                                                 "sequencial_pedido = $1 ON CONFLICT DO NOTHING "
                                                 "RETURNING codigo_empresa"),
                                  {Value(p)});
        // Null means that the grant existed already; it is then not noted and survives the test.
        if (!empresa.isNull())
            empresas << empresa.toInt();
        return p;
    }

    /// The provider's calls since `antes`.
    std::vector<std::string> chamadasDesde(size_t antes)
    {
        std::vector<std::string> chamadas;
        const auto recebidos = m_provedor.recebidos();
        // Starts at the count taken before the command, so earlier cases do not mix in. rfind from
        // position 0 is a test for the beginning of the path, and calls outside /api/ are left
        // out.
        for (size_t i = antes; i < recebidos.size(); ++i)
            if (recebidos[i].path.rfind("/api/", 0) == 0)
                chamadas.push_back(recebidos[i].method + " " + recebidos[i].path);
        return chamadas;
    }

    // True when this test inserted the staff row and so has to remove it.
    bool semFuncionario = false;
    QList<qint64> empresas;
    Connection vez;
};

// With the link's order number stored the payment is not looked up; without it the number
// comes from the link's payments. Either way the transaction is voided and the link deleted
// before the order is cancelled.
TEST_F(CancelamentoCartaoTest, EstornaEExcluiOLinkAntesDeCancelar)
{
    // The payments name ON-8 and the first case stores ON-7, so the number in the void call tells
    // where it came from.
    m_provedor.responde("GET /api/links/lk-9/payments",
                        {200,
                         R"({"orders":[{"orderNumber":"ON-8","payment":{"status":"Paid",)"
                         R"("createdDate":"2026-12-17T13:30:00","price":100}}]})"});
    m_provedor.responde("PUT /api/orders/ON-7/void", {200, R"({"status":"Voided"})"});
    m_provedor.responde("PUT /api/orders/ON-8/void", {200, R"({"status":"Voided"})"});
    m_provedor.responde("DELETE /api/links/lk-9", {204, ""});
    // The row is committed and visible to other tests, so its key must be unique and not one of
    // the small fixed ones.
    const qint64 motivo = chave();
    sql(QStringLiteral("INSERT INTO nuvra_ven.motivo_cancelamento VALUES ($1, 'Teste')"),
        {Value(motivo)});
    struct Caso
    {
        const char *nome;
        Value orderNumber;
        std::vector<std::string> chamadas;
    };
    // The sequence is compared, not just the set. Voiding comes before deleting the link, and the
    // look-up appears only where no number was stored.
    const Caso casos[] = {
        {"número guardado",
         Value(QStringLiteral("ON-7")),
         {"PUT /api/orders/ON-7/void", "DELETE /api/links/lk-9"}},
        {"número dos pagamentos",
         Value(),
         {"GET /api/links/lk-9/payments", "PUT /api/orders/ON-8/void", "DELETE /api/links/lk-9"}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        const qint64 p = pedidoPagoComCartao(k.orderNumber);
        const size_t antes = m_provedor.recebidos().size();
        // The dialog is made directly, without the list. The order key has to be set before
        // FormShow(), and the reason can be chosen once that has run.
        std::unique_ptr<TF_DigitacaoPedidoCancelamento> d(
            ui::create<TF_DigitacaoPedidoCancelamento>(nullptr));
        d->pedido = double(p);
        d->FormShow();
        d->cmbMotivo->setCurrentIndex(d->cmbMotivo->findData(QVariant(double(motivo))));
        d->btnConfirmarClick();
        EXPECT_EQ(chamadasDesde(antes), k.chamadas);
        const nlohmann::json row = linhaPedido(p);
        EXPECT_EQ(row["situacao"], "C");
        EXPECT_EQ(row["sequencial_motivo_cancelamento"].get<double>(), double(motivo));
    }
    // Removed by hand, because no rollback will take it away.
    sql(QStringLiteral("DELETE FROM nuvra_ven.motivo_cancelamento WHERE "
                       "sequencial_motivo_cancelamento = $1"),
        {Value(motivo)});
}

// The cancel's own checks run before the payment is voided: an order another user cancelled
// meanwhile voids nothing. A cancel that fails after the void says both.
TEST_F(CancelamentoCartaoTest, OsControlesDoCancelamentoVemAntesDoEstorno)
{
    m_provedor.responde("PUT /api/orders/ON-7/void", {200, R"({"status":"Voided"})"});
    m_provedor.responde("DELETE /api/links/lk-9", {204, ""});
    const qint64 motivo = chave();
    sql(QStringLiteral("INSERT INTO nuvra_ven.motivo_cancelamento VALUES ($1, 'Teste')"),
        {Value(motivo)});
    // Goes through the whole dialog and returns the refusal's text, or an empty text when the
    // cancel went through.
    const auto confirma = [&](qint64 p) {
        std::unique_ptr<TF_DigitacaoPedidoCancelamento> d(
            ui::create<TF_DigitacaoPedidoCancelamento>(nullptr));
        d->pedido = double(p);
        d->FormShow();
        d->cmbMotivo->setCurrentIndex(d->cmbMotivo->findData(QVariant(double(motivo))));
        try {
            d->btnConfirmarClick();
        } catch (const erp::Error &e) {
            return e.message();
        }
        return QString();
    };

    const qint64 cancelado = pedidoPagoComCartao(Value(QStringLiteral("ON-7")));
    // Cancelled before the dialog opens; the dialog does not object until the confirm, whose
    // message is then checked.
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET situacao = 'C' WHERE sequencial_pedido = $1"),
        {Value(cancelado)});
    size_t antes = m_provedor.recebidos().size();
    EXPECT_EQ(confirma(cancelado),
              QStringLiteral("Pedido %1 não encontrado ou já cancelado.").arg(cancelado));
    // No call at all: the money stays where it is when the order could not have been cancelled
    // anyway.
    EXPECT_TRUE(chamadasDesde(antes).empty());

    // A day the order's column cannot hold fails the cancel itself, after the void.
    const qint64 p = pedidoPagoComCartao(Value(QStringLiteral("ON-7")));
    // PostgreSQL's timestamps end in the year 294276, so writing this one as the cancel date is an
    // error. It passes the checks made beforehand and fails only at the write.
    const QDateTime foraDoAlcance(QDate(295000, 1, 1), QTime(0, 0));
    const ui::ScopedClocks relogio({}, ui::fixedClock(foraDoAlcance)); // the server's clock
    antes = m_provedor.recebidos().size();
    // Only the beginning is compared; the database's own words follow and are not fixed here.
    EXPECT_TRUE(confirma(p).startsWith(
        QStringLiteral("O pagamento foi estornado, mas o pedido não foi cancelado: ")));
    EXPECT_EQ(chamadasDesde(antes),
              (std::vector<std::string>{"PUT /api/orders/ON-7/void", "DELETE /api/links/lk-9"}));
    // The void and the deletion cannot be taken back by a rollback, so the order stays active and
    // the message has to tell the user about both halves.
    EXPECT_EQ(linhaPedido(p)["situacao"], "A");
    sql(QStringLiteral("DELETE FROM nuvra_ven.motivo_cancelamento WHERE "
                       "sequencial_motivo_cancelamento = $1"),
        {Value(motivo)});
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// The pending-order alert with automatic cancellation names 0 days once the cancellation date
// has passed; the export writes the grid to the file the user picks.
TEST_F(ComandosListaTest, AlertaComPrazoVencidoEExportacao)
{
    const QDate hoje(2031, 3, 14);
    // Two days are allowed and the order below is 10 days old, so its date passed 8 days ago. The
    // alert has to say 0 and not -8.
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET emitir_alerta_pedido_pendente = 1, "
                       "cancelar_aut_pedidos = 1, dias_cancelamento_pedido = 2 "
                       "WHERE codigo_empresa = $1"),
        {c->empresa});
    // Ties the user to the representative through the shared entity key.
    sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET id_entidade = (SELECT id_entidade FROM "
                       "nuvra_fin.representante WHERE codigo_representante = $2) "
                       "WHERE username = $1"),
        {c->usuario, c->representantePadrao});
    Pedido p;
    p.emissao = as(hoje.addDays(-10));
    p.situacao = QStringLiteral("E");
    const qint64 pendente = pedido(p);
    // The delivery date is emptied after the insert, so the age of this order can be judged only
    // by its issue.
    altera(pendente, QStringLiteral("data_entrega = NULL"));
    const ui::ScopedClocks relogio(ui::fixedClock(as(hoje)), ui::fixedClock(as(hoje)));
    TF_DigitacaoPedido &l = abreLista();
    // The alert depends on the company's settings, so the query is opened for the company before
    // the call.
    l.Q_Parametros->setParam(QStringLiteral("codigo_empresa"), Value(c->empresa));
    l.Q_Parametros->open();
    l.verificaPedidoPedentes();
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral(
                  "Atenção! Existem pedidos pendentes digitados em dias anteriores, verifique "
                  "para atualizar as infromações. Não havendo atualizações o pedido será "
                  "cancelado em 0 dias!")});

    // The range runs from the issue day to today; period index 6 lets both dates count. The order
    // is 10 days old and sits on the lower edge, so that edge must be included.
    l.Data->setDate(hoje.addDays(-10));
    l.ComboPeriodo->setCurrentIndex(6);
    l.DataFinal->setDate(hoje);
    l.B_LocalizaClick();
    ASSERT_EQ(listados(), QList<qint64>{pendente});
    const QString arquivo = DiretorioTemporario() + QStringLiteral("pedidos.xlsx");
    m_dialogs.pushFileName(arquivo);
    // Clears the alert from the records, while the file name queued just before stays available to
    // the export.
    m_dialogs.clearRecords();
    l.btnExportaExcelClick();
    EXPECT_TRUE(QFile::exists(arquivo));
    EXPECT_EQ(textos(), QStringList{QStringLiteral("Exportação do grid concluída.")});
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// The routing link of an order and the deletion helpers: an order an invoice still holds, or
// asked for under another company, keeps its items.
TEST_F(ComandosListaTest, RoteirizadorEExclusoes)
{
    // The order gets one item, one integration row and one routing row, so each deletion can be
    // followed by counting.
    const qint64 p = pedido();
    item(p, 1, 10);
    sql(QStringLiteral("INSERT INTO nuvra_ven.pedido_integracao (sequencial_pedido) VALUES ($1)"),
        {p});
    const qint64 linhaRota
        = sql(QStringLiteral("INSERT INTO nuvra_ven.retorno_roteirizador_pedido "
                             "(id_retorno_roteirizador, sequencial_pedido, codigo_empresa) "
                             "VALUES (31, $1, $2) RETURNING id_retorno_roteirizador_pedido"),
              {p, c->empresa})
              .toInt();
    TF_DigitacaoPedido &l = abreLista();
    // Two keys come back: the route (31) and the row that links it to the order. The deletion
    // below takes the second.
    const TRetornoPedido rota = l.verificaPedidoTemRoteirizador(int(c->empresa), int(p));
    EXPECT_EQ(rota.idRoteirizador, 31);
    EXPECT_EQ(rota.idRoteirizadorPedido, int(linhaRota));
    const TRetornoPedido outra = l.verificaPedidoTemRoteirizador(int(c->empresa) + 1, int(p));
    // Zeros stand for "no link". The order exists and has a route, but not under this company's
    // key.
    EXPECT_EQ(outra.idRoteirizador, 0);
    EXPECT_EQ(outra.idRoteirizadorPedido, 0);
    l.excluiPedidoRoteirizador(int(c->empresa), int(linhaRota));
    EXPECT_EQ(l.verificaPedidoTemRoteirizador(int(c->empresa), int(p)).idRoteirizador, 0);

    // The table name is put into the text because it cannot be bound; the callers pass fixed
    // names.
    const auto conta = [this, p](const char *tabela) {
        return sql(QStringLiteral("SELECT count(*) FROM %1 WHERE sequencial_pedido = $1")
                       .arg(QString::fromUtf8(tabela)),
                   {p})
            .toInt();
    };
    // another company's key: nothing goes
    l.excluiPedido(int(c->empresa) + 1, int(p));
    EXPECT_EQ(conta("nuvra_ven.item_pedido"), 1);
    EXPECT_EQ(conta("nuvra_ven.pedido_integracao"), 1);
    // an invoice holds the order: refused whole
    c->comoAdministrador();
    const qint64 nf
        = sql(QStringLiteral("INSERT INTO nuvra_mat.nota_saida (codigo_empresa, sequencial_pedido, "
                             "numero_nota, data_emissao) VALUES ($1, $2, 1, $3) "
                             "RETURNING sequencial_nota_saida"),
              {c->empresa, p, as(c->dia)})
              .toInt();
    c->comoUsuario();
    // The deletion is refused as a whole. The three counts after it show that neither items nor
    // integration row went ahead of the order.
    EXPECT_THROW(l.excluiPedido(int(c->empresa), int(p)), std::exception);
    EXPECT_EQ(conta("nuvra_ven.item_pedido"), 1);
    EXPECT_EQ(conta("nuvra_ven.pedido_integracao"), 1);
    EXPECT_EQ(conta("nuvra_ven.pedido"), 1);
    c->comoAdministrador();
    // With the invoice gone the very same call goes through, so it was the invoice that held the
    // order.
    sql(QStringLiteral("DELETE FROM nuvra_mat.nota_saida WHERE sequencial_nota_saida = $1"), {nf});
    c->comoUsuario();
    l.excluiPedido(int(c->empresa), int(p));
    EXPECT_EQ(conta("nuvra_ven.item_pedido"), 0);
    EXPECT_EQ(conta("nuvra_ven.pedido_integracao"), 0);
    EXPECT_EQ(conta("nuvra_ven.pedido"), 0);
}

} // namespace
} // namespace erp::test
