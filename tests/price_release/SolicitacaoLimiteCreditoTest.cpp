/*
 * Drives the credit limit request list, its modal editor and the order window's credit button
 * against the database, checking both the controls and the stored rows. A test prepares its rows,
 * registers a handler for the editor with m_dialogs, then triggers the command that opens it; the
 * handler plays the user, typing, saving or only looking. Rows live in the test's transaction,
 * except those written through the second connection, which are committed and deleted in
 * TearDown(). The database role is shared state: abreSolicitacoes() leaves the scenario's user
 * active, so loops that write again through sql() first switch back to the administrator.
 */
#include "orders/PedidoFixture.h"

#include "core/Error.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "price_release/U_Solicita_Alteracao_Limite_Credito.h"
#include "price_release/U_Solicita_Alteracao_Limite_Credito_Detalhe.h"
#include "ui/Clock.h"
#include "ui/Grid.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace erp::test {
namespace {

using Detalhe = TF_Solicita_Alteracao_Limite_Credito_Detalhe;
using Lista = TF_Solicita_Alteracao_Limite_Credito;

// The window name under which m_dialogs finds the handler that plays the user in the editor.
const QString kJanelaDetalhe = QStringLiteral("F_Solicita_Alteracao_Limite_Credito_Detalhe");
// The message texts below are compared whole, accents and punctuation included, except kAprovada,
// which is looked for inside the error's text. A change of wording in the windows has to be made
// here too.
const QString kSemCliente = QStringLiteral(
    "É Necessário Selecionar um Cliente Para Solicitar Crédito");
const QString kSemPermissao = QStringLiteral(
    "Atenção! Usuário concectado não possui permissão para Solicitar Crédito! Por favor, verifique "
    "em Parâmetros de Vendas, abas Crédito e Cobrança, Análise de Crédito.");
const QString kSemAnalise = QStringLiteral(
    "Atenção! Só é permitido utilizar esse programa se o Parâmetro de Vendas \"Ativar Controle de "
    "Análise de Crédito\" estiver marcado. Por favor, verifique!");
const QString kValorZero = QStringLiteral("Informe um Valor Solicitado maior que zero.");
const QString kClienteDesconhecido = QStringLiteral("Cliente não Cadastrado no Sistema!");
const QString kAprovada = QStringLiteral(
    "Esta solicitação já foi aprovada e não pode ser alterada.");
// The day shared by the stored requests, the fixed clocks and the default period of
// abreSolicitacoes(). A request dated outside it is not listed unless the test asks for another
// period.
const QDate kDia(2031, 3, 14);

/// Types into an edit as a user does (the edit tells what was typed).
void digita(QLineEdit *e, const QString &texto)
{
    // QLineEdit::setText() emits textChanged but not textEdited, so code that listens for typing
    // would miss the new text without the explicit emit.
    e->setText(texto);
    emit e->textEdited(texto);
}

// Adds to the order fixture the request list, helpers that store requests directly, and a second
// connection for the case where another user changes a request that is open here.
class SolicitacaoLimiteTest : public PedidoTest
{
protected:
    void TearDown() override
    {
        // The list is destroyed while the base fixture it works on still exists.
        solicitacoes.reset();
        PedidoTest::TearDown();
        // After the test's transaction let go of them.
        for (const qint64 id : commitadas)
            execOn(outra.get(),
                   QStringLiteral("DELETE FROM nuvra_fin.limite_solicitacao "
                                  "WHERE id_limite_solicitacao = $1"),
                   {id});
        // Closed last, because the deletes above run through it. With nothing committed the loop
        // is skipped, so a connection that was never opened is not used.
        outra.reset();
    }

    /// A second connection, outside the test's transaction: what it writes is committed at once.
    Connection &outraConexao()
    {
        // Opened on first use, so tests that need no second user hold a single connection.
        if (!outra) {
            outra.reset(connect());
            // Both connections are driven by one thread: a statement here that waited for a row
            // locked by the test's transaction would wait forever, since the test could not go on
            // to release it. The limit turns that into an error after ten seconds.
            execOn(outra.get(), QStringLiteral("SET lock_timeout = '10s'"));
        }
        return outra;
    }

    /// Credit analysis of the scenario's company on or off, and the user's permission row
    /// (none when `solicitar` is null).
    void analiseCredito(int ativar, const Value &solicitar)
    {
        // An UPDATE, so the company's parameter row must already exist; the permission below is an
        // INSERT, so a caller that repeats the call for the same user removes the earlier row
        // first.
        sql(QStringLiteral("UPDATE nuvra_ven.parametros SET ativar_controle_anali_credito = $2 "
                           "WHERE codigo_empresa = $1"),
            {c->empresa, ativar});
        if (!solicitar.isNull())
            sql(QStringLiteral("INSERT INTO nuvra_ven.permissao_analise_credito (username, "
                               "solicitar_credito) VALUES ($1, $2)"),
                {c->usuario, solicitar});
    }

    /// A stored request of the scenario's customer (or `cliente`).
    qint64 solicitacao(const QDateTime &data,
                       const QString &situacao = QStringLiteral("P"),
                       qint64 cliente = 0,
                       double valor = 100)
    {
        // Written straight to the table, past the windows' checks, so any situation can be set up,
        // approved included. A `cliente` of 0 means the scenario's customer, and the default value
        // of 100 is what the editor later shows as "100,00".
        return sql(QStringLiteral(
                       "INSERT INTO nuvra_fin.limite_solicitacao (codigo_cliente, data, usuario, "
                       "valor_solicitado, motivo, situacao, origem) VALUES ($1, $2, 'OUTRO', $3, "
                       "'Compra sazonal', $4, 'MA') RETURNING id_limite_solicitacao"),
                   {cliente ? cliente : c->clientePadrao, data, valor, situacao})
            .toInt();
    }

    /// The request list, never shown, as the scenario's user, over the test's day.
    Lista &abreSolicitacoes(const QDate &de = kDia, const QDate &ate = kDia)
    {
        c->comoUsuario();
        // The new list is built before reset() destroys the previous one, so references returned
        // by earlier calls become invalid here. FormShow() is left out; the permission test calls
        // it itself.
        solicitacoes.reset(ui::create<Lista>(nullptr));
        solicitacoes->edtDataInicial->setDate(de);
        solicitacoes->edtDataFinal->setDate(ate);
        solicitacoes->AbreSolicitacoes();
        return *solicitacoes;
    }

    /// The keys the list shows, in its order.
    QList<qint64> listadas()
    {
        QList<qint64> out;
        // Reads the rows the list has loaded, without querying again, so after a save or a delete
        // it tells whether the window refreshed itself. abreSolicitacoes() must have run before.
        db::Query &q = *solicitacoes->MainTable;
        const int id = q.fieldByName(QStringLiteral("ID_LIMITE_SOLICITACAO")).index();
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.valueAt(r, id).toInt();
        return out;
    }

    // Counts the requests of the scenario's customer only. It leaves the administrator active, so
    // a test that goes on as the user has to switch back, as abreSolicitacoes() does.
    qint64 pedidosSolicitados()
    {
        c->comoAdministrador();
        return sql(QStringLiteral("SELECT count(*) FROM nuvra_fin.limite_solicitacao "
                                  "WHERE codigo_cliente = $1"),
                   {c->clientePadrao})
            .toInt();
    }

    // The list opened last; null until abreSolicitacoes() is called.
    std::unique_ptr<Lista> solicitacoes;
    Connection outra;
    /// Requests the second connection committed, deleted after the test.
    std::vector<qint64> commitadas;
};

// --- the order window's road ---------------------------------------------------------------------

TEST_F(SolicitacaoLimiteTest, PedidoSemClienteNaoAbreSolicitacao)
{
    // Analysis on and permission given, so that the missing customer is the only reason left for a
    // refusal.
    analiseCredito(1, Value(1));
    TF_DigitacaoPedidoDetalhe &j = janela(pedido());
    // As on a new order: no customer yet, and the customer edit open.
    j.Cabecalho().fieldByName(QStringLiteral("CODIGO_ENTIDADE_CLIENTE")).setValue(Value());
    // A disabled edit cannot take the focus, and the test checks below that the focus ends there.
    j.DBEdit4->setEnabled(true);
    // The handler is called directly, so that its Abort reaches EXPECT_THROW instead of travelling
    // through a button's click.
    EXPECT_THROW(j.B_SolicitaCreditoClick(), Abort);
    ASSERT_FALSE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(m_dialogs.lastMessage().text, kSemCliente);
    EXPECT_EQ(m_dialogs.lastMessage().icon, ui::Icon::Information);
    // The customer is checked before anything is created: no modal run, and both window globals
    // still null.
    EXPECT_TRUE(m_dialogs.modalRuns().isEmpty());
    EXPECT_EQ(j.activeControl(), j.DBEdit4);
    EXPECT_EQ(F_Solicita_Alteracao_Limite_Credito, nullptr);
    EXPECT_EQ(F_Solicita_Alteracao_Limite_Credito_Detalhe, nullptr);
    // Drops the pending change to the order's header before the count.
    j.Cabecalho().cancel();
    EXPECT_EQ(pedidosSolicitados(), 0);
}

// A request filed from the order window, opened for change or, from the sales summary, view-only:
// the customer, "PD", pending, the server's time, the database user, the typed value and reason.
TEST_F(SolicitacaoLimiteTest, PedidoGravaSolicitacaoDoCliente)
{
    analiseCredito(1, Value(1));
    const QDateTime servidor(kDia, QTime(9, 15, 30));
    // The fixed time has seconds, so the stored date can be compared exactly. The clocks stay in
    // force for both passes and are given back when the test's scope ends.
    ui::ScopedClocks relogios({}, ui::fixedClock(servidor));
    for (const char *origem : {"CA", "CO"}) {
        SCOPED_TRACE(origem);
        // The previous pass's request is removed, so that exactly one row can be expected each
        // time.
        c->comoAdministrador();
        sql(QStringLiteral("DELETE FROM nuvra_fin.limite_solicitacao WHERE codigo_cliente = $1"),
            {c->clientePadrao});
        TF_DigitacaoPedidoDetalhe &j = janela(pedido(), QString::fromUtf8(origem));
        ASSERT_TRUE(j.B_SolicitaCredito->isVisibleTo(&j));
        ASSERT_TRUE(j.B_SolicitaCredito->isEnabled());
        // Proves that the handler ran. Without it, an editor that never opened would skip the
        // checks inside the handler unnoticed.
        bool viu = false;
        m_dialogs.onModal(kJanelaDetalhe, [&](QWidget *w) {
            // The cast is unchecked; it holds because this handler is registered under the
            // editor's name.
            auto *d = static_cast<Detalhe *>(w);
            viu = true;
            EXPECT_EQ(F_Solicita_Alteracao_Limite_Credito_Detalhe, d);
            EXPECT_NE(F_Solicita_Alteracao_Limite_Credito, nullptr);
            EXPECT_EQ(d->DBE_Codigo->text().toLongLong(), c->clientePadrao);
            // The order already fixes the customer, so the code, its search and the new-record
            // button are locked; from the list's own new command the code is open instead.
            EXPECT_FALSE(d->DBE_Codigo->isEnabled());
            EXPECT_FALSE(d->B_ProcuraCliente->isEnabled());
            EXPECT_FALSE(d->B_Novo->isEnabled());
            EXPECT_EQ(d->lblSituacao->text(), QStringLiteral("Pendente"));
            // Typed in Brazilian format, dot for thousands and comma for decimals: "1.234,56" must
            // be stored as 1234.56.
            digita(d->DBE_ValorSolicitado, QStringLiteral("1.234,56"));
            d->DBM_Motivo->setPlainText(QStringLiteral("Aumento de volume"));
            d->B_Grava->Click();
            // None adds no result of the handler's own after the save, unlike the Cancel used
            // elsewhere to leave the editor.
            return ui::Result::None;
        });
        j.B_SolicitaCredito->click();
        EXPECT_TRUE(viu);
        // Opened from the order, both windows are temporary: their globals are null again once the
        // command returns.
        EXPECT_EQ(F_Solicita_Alteracao_Limite_Credito, nullptr);
        EXPECT_EQ(F_Solicita_Alteracao_Limite_Credito_Detalhe, nullptr);
        j.Cabecalho().cancel();
        c->comoAdministrador();
        const db::Result r = DataBase().exec(
            QStringLiteral("SELECT origem, situacao, data, usuario, valor_solicitado, motivo "
                           "FROM nuvra_fin.limite_solicitacao WHERE codigo_cliente = $1"),
            {c->clientePadrao});
        ASSERT_EQ(r.rowCount(), 1);
        EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("PD"));
        EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("P"));
        EXPECT_EQ(r.value(0, 2).toDateTime(), servidor);
        EXPECT_EQ(r.value(0, 3).toString(), c->usuario);
        EXPECT_DOUBLE_EQ(r.value(0, 4).toDouble(), 1234.56);
        EXPECT_EQ(r.value(0, 5).toString(), QStringLiteral("Aumento de volume"));
        // The handler above holds references to locals of this pass, such as `viu`. Replacing it
        // with an empty one keeps m_dialogs from holding them after the pass ends.
        m_dialogs.onModal(kJanelaDetalhe, {});
    }
}

// Leaving the editor without saving, or a failure while it runs, stores nothing and frees the list
// and the editor.
TEST_F(SolicitacaoLimiteTest, PedidoSemGravarNaoDeixaSolicitacao)
{
    analiseCredito(1, Value(1));
    TF_DigitacaoPedidoDetalhe &j = janela(pedido());
    struct Caso
    {
        const char *nome;
        bool falha;
    };
    for (const Caso k : {Caso{"cancelada", false}, Caso{"falhou", true}}) {
        SCOPED_TRACE(k.nome);
        m_dialogs.onModal(kJanelaDetalhe, [&](QWidget *w) {
            // The typed value makes the record changed, which is what brings up the question on
            // closing.
            digita(static_cast<Detalhe *>(w)->DBE_ValorSolicitado, QStringLiteral("500"));
            // Thrown from inside the modal run, before an answer is queued, so the clean-up of
            // both windows is tested on the exception path and no answer is left over.
            if (k.falha)
                throw Error(QStringLiteral("falha no meio"));
            // Queued before Cancel is returned, because the question comes up while the editor
            // closes.
            m_dialogs.pushAnswer(ui::Result::No); // "Dados alterados. Deseja gravar o registro?"
            return ui::Result::Cancel;
        });
        if (k.falha)
            EXPECT_THROW(j.B_SolicitaCreditoClick(), Error);
        else
            j.B_SolicitaCreditoClick();
        EXPECT_EQ(F_Solicita_Alteracao_Limite_Credito, nullptr);
        EXPECT_EQ(F_Solicita_Alteracao_Limite_Credito_Detalhe, nullptr);
        // Zero shows that the question was really asked in the cancelled case. An answer left in
        // the queue would be given to some later question.
        EXPECT_EQ(m_dialogs.pendingAnswers(), 0);
    }
    j.Cabecalho().cancel();
    EXPECT_EQ(pedidosSolicitados(), 0);
}

// --- the editor ----------------------------------------------------------------------------------

// An approved request opens read-only; a pending one can be changed.
TEST_F(SolicitacaoLimiteTest, AprovadaAbreSomenteLeitura)
{
    for (const char *situacao : {"A", "P"}) {
        SCOPED_TRACE(situacao);
        c->comoAdministrador();
        sql(QStringLiteral("DELETE FROM nuvra_fin.limite_solicitacao WHERE codigo_cliente = $1"),
            {c->clientePadrao});
        const qint64 id = solicitacao(QDateTime(kDia, QTime(10, 0)), QString::fromUtf8(situacao));
        // The list is opened after the request is stored, so the row is among those it loads.
        Lista &l = abreSolicitacoes();
        // (other tests commit requests of that day for a while: the list may show theirs too)
        ASSERT_TRUE(l.MainTable->locate(QStringLiteral("ID_LIMITE_SOLICITACAO"), {Value(id)}));
        const bool aprovada = QByteArray(situacao) == "A";
        m_dialogs.onModal(kJanelaDetalhe, [&](QWidget *w) {
            auto *d = static_cast<Detalhe *>(w);
            // EXPECT_NE between two flags reads as "enabled exactly when not approved": for "A"
            // `aprovada` is true and the control must be disabled, for "P" it is false and the
            // control must be enabled.
            EXPECT_NE(d->DBE_ValorSolicitado->isEnabled(), aprovada);
            EXPECT_NE(d->DBM_Motivo->isEnabled(), aprovada);
            EXPECT_NE(d->B_Grava->isEnabled(), aprovada);
            EXPECT_NE(d->Grava1->isEnabled(), aprovada);
            // The customer of a stored request cannot be changed, approved or not.
            EXPECT_FALSE(d->DBE_Codigo->isEnabled());
            EXPECT_EQ(d->DBE_ValorSolicitado->text(), QStringLiteral("100,00"));
            return ui::Result::Cancel;
        });
        // Opened from the list, the editor outlives its modal run, so its global can still be read
        // below. That is why locks set for one request must be undone on closing.
        l.B_AlteraClick();
        // Closing gives the controls back for the next request.
        EXPECT_TRUE(F_Solicita_Alteracao_Limite_Credito_Detalhe->B_Grava->isEnabled());
        // The code was locked in both passes, so this checks the unlocking even for the pending
        // request.
        EXPECT_TRUE(F_Solicita_Alteracao_Limite_Credito_Detalhe->DBE_Codigo->isEnabled());
    }
}

// Changed on another connection while it was open (approved by the credit analysis, or its value
// changed by another user): the change, of the value or of the reason alone, is refused with its
// message and the stored request keeps what the other connection wrote and its reason.
TEST_F(SolicitacaoLimiteTest, AlteradaPorOutraConexaoRecusaAlteracao)
{
    struct Caso
    {
        const char *nome;
        const char *outraAlteracao;
        bool soMotivo; ///< the user changes the reason alone, else the value
        QString mensagem;
        // What the other connection leaves in valor_solicitado. It differs from the 250 the user
        // types, so a value that got through would show.
        double valorGuardado;
    };
    // Approval fills valor_aprovado and the situation but leaves valor_solicitado at 100, which is
    // why the approved cases expect 100.
    const char *const aprova = "UPDATE nuvra_fin.limite_solicitacao SET situacao = 'A', "
                               "valor_aprovado = 100 WHERE id_limite_solicitacao = $1";
    // The second case leaves the value alone, so a check made only when the value changes would
    // miss it. The third expects a fragment of the message, as the comparison is by containment.
    const Caso casos[] = {
        {"aprovada", aprova, false, kAprovada, 100},
        {"aprovada, só o motivo alterado", aprova, true, kAprovada, 100},
        {"valor alterado",
         "UPDATE nuvra_fin.limite_solicitacao SET valor_solicitado = 300 "
         "WHERE id_limite_solicitacao = $1",
         false,
         QStringLiteral("alterado por outro usuário"),
         300},
    };
    Connection &outra = outraConexao();
    // Committed requests are seen by the tests running beside this one: they get a day that no
    // other test lists.
    const QDate diaProprio(2031, 7, 14);
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        // Inserted and committed by the second connection, because a row still inside the test's
        // transaction would be invisible to it and its later UPDATE would match nothing.
        const qint64 id = execOn(outra.get(),
                                 QStringLiteral(
                                     "INSERT INTO nuvra_fin.limite_solicitacao "
                                     "(codigo_cliente, data, usuario, valor_solicitado, "
                                     "motivo, situacao, origem) VALUES ($1, $2, 'OUTRO', "
                                     "100, 'Compra sazonal', 'P', 'MA') "
                                     "RETURNING id_limite_solicitacao"),
                                 {c->clientePadrao, QDateTime(diaProprio, QTime(10, 0))})
                              .toInt();
        // Noted at once, so that TearDown() deletes the row even when an ASSERT below ends the
        // test early.
        commitadas.push_back(id);
        Lista &l = abreSolicitacoes(diaProprio, diaProprio);
        ASSERT_TRUE(l.MainTable->locate(QStringLiteral("ID_LIMITE_SOLICITACAO"), {Value(id)}));
        QString recusa;
        m_dialogs.onModal(kJanelaDetalhe, [&](QWidget *w) {
            auto *d = static_cast<Detalhe *>(w);
            if (k.soMotivo)
                d->DBM_Motivo->setPlainText(QStringLiteral("Aumento de volume"));
            else
                digita(d->DBE_ValorSolicitado, QStringLiteral("250,00"));
            // The order matters: the editor has loaded the request and holds an unsaved change,
            // and only then does the stored row change beneath it. Done earlier, the editor would
            // simply load the new state.
            execOn(outra.get(), QString::fromUtf8(k.outraAlteracao), {id});
            // Caught inside the handler, so that it can go on to check that the editor is still
            // open; the text is kept for the check after closing.
            try {
                d->B_GravaClick();
            } catch (const Error &e) {
                recusa = e.message();
            }
            EXPECT_TRUE(d->isModal()); // still open
            // The refused change is still pending, so closing asks whether to save it; No discards
            // it.
            m_dialogs.pushAnswer(ui::Result::No);
            return ui::Result::Cancel;
        });
        l.B_AlteraClick();
        EXPECT_TRUE(recusa.contains(k.mensagem)) << recusa.toStdString();
        EXPECT_EQ(execOn(outra.get(),
                         QStringLiteral("SELECT valor_solicitado FROM nuvra_fin.limite_solicitacao "
                                        "WHERE id_limite_solicitacao = $1"),
                         {id})
                      .toDouble(),
                  k.valorGuardado);
        EXPECT_EQ(execOn(outra.get(),
                         QStringLiteral("SELECT motivo FROM nuvra_fin.limite_solicitacao "
                                        "WHERE id_limite_solicitacao = $1"),
                         {id})
                      .toString(),
                  QStringLiteral("Compra sazonal"));
    }
}

// The document's label and mask follow the customer's person type; an unknown type keeps them.
TEST_F(SolicitacaoLimiteTest, TipoPessoaDefineRotulosEMascara)
{
    // `cgc` holds bare digits and `mostrado` the same digits under the mask; `documento` and
    // `nome` are the label texts, whose trailing space counts in the comparison.
    struct Caso
    {
        const char *tipo;
        const char *cgc;
        const char *documento;
        const char *nome;
        const char *mostrado;
    };
    // Eleven digits for "F" and fourteen for "J": 12345678909 must appear as 123.456.789-09 and
    // 11222333000181 as 11.222.333/0001-81.
    const Caso casos[] = {
        {"F", "12345678909", "CPF ", "Nome ", "123.456.789-09"},
        {"J", "11222333000181", "CNPJ ", "Razão Social ", "11.222.333/0001-81"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.tipo);
        c->comoAdministrador();
        const qint64 cliente = c->cliente(QString::fromUtf8(k.cgc));
        sql(QStringLiteral(
                "UPDATE nuvra_fin.cliente SET tipo_pessoa = $2 WHERE codigo_cliente = $1"),
            {cliente, QString::fromUtf8(k.tipo)});
        // With the table emptied, the new request is the only row this test stores, so the list is
        // opened and B_AlteraClick() called without a locate.
        sql(QStringLiteral("DELETE FROM nuvra_fin.limite_solicitacao"));
        solicitacao(QDateTime(kDia, QTime(10, 0)), QStringLiteral("P"), cliente);
        Lista &l = abreSolicitacoes();
        m_dialogs.onModal(kJanelaDetalhe, [&](QWidget *w) {
            auto *d = static_cast<Detalhe *>(w);
            EXPECT_EQ(d->lblCGC->text(), QString::fromUtf8(k.documento));
            EXPECT_EQ(d->lblRazaoSocial->text(), QString::fromUtf8(k.nome));
            EXPECT_EQ(d->DBE_CGC->displayText(), QString::fromUtf8(k.mostrado));
            return ui::Result::Cancel;
        });
        l.B_AlteraClick();
    }
}

// The customer's credit situation: the figures, the "Rede" column only for a customer with a head
// office, and the request's situation in red while pending, navy otherwise.
TEST_F(SolicitacaoLimiteTest, SituacaoDoCliente)
{
    // The head office gets a limit of 9000, different from the 700 of the customer below, so the
    // two columns cannot be mixed up unnoticed.
    const qint64 matriz = c->cliente(QStringLiteral("11222333000181"));
    sql(QStringLiteral(
            "UPDATE nuvra_fin.cliente SET limite_pedido = 9000 WHERE codigo_cliente = $1"),
        {matriz});
    struct Caso
    {
        const char *nome;
        bool filial;
        const char *situacao;
        QColor cor;
    };
    const Caso casos[] = {
        {"filial pendente", true, "P", QColor(Qt::red)},
        {"sem matriz aprovada", false, "A", QColor(0, 0, 128)},
        {"sem matriz em avaliação", false, "E", QColor(0, 0, 128)},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        // The second argument names the head office by its document; an empty one gives a customer
        // without a head office.
        const qint64 cliente = c->cliente(QStringLiteral("11222333000262"),
                                          k.filial ? QStringLiteral("11222333000181") : QString());
        sql(QStringLiteral(
                "UPDATE nuvra_fin.cliente SET limite_credito = 5000, limite_pedido = 700 "
                "WHERE codigo_cliente = $1"),
            {cliente});
        // A pending order of 1.200,00 of the customer.
        Pedido aberto;
        aberto.cliente = cliente;
        const qint64 p = pedido(aberto);
        // Ten units at 120 make the 1.200,00 shown as pending.
        item(p, 10, 120);
        sql(QStringLiteral("DELETE FROM nuvra_fin.limite_solicitacao"));
        solicitacao(QDateTime(kDia, QTime(10, 0)), QString::fromUtf8(k.situacao), cliente);
        Lista &l = abreSolicitacoes();
        m_dialogs.onModal(kJanelaDetalhe, [&](QWidget *w) {
            auto *d = static_cast<Detalhe *>(w);
            // The balance is the credit limit less debts and pending orders: 5000 - 0 - 1200 =
            // 3.800,00. The order limit of 700 does not enter into it.
            EXPECT_EQ(d->lblSaldoC->text(), QStringLiteral("3.800,00"));
            EXPECT_EQ(d->lblDebitoC->text(), QStringLiteral("0,00"));
            EXPECT_EQ(d->lblLimiteCreditoC->text(), QStringLiteral("5.000,00"));
            EXPECT_EQ(d->lblToleranciaC->text(), QStringLiteral("0,00"));
            EXPECT_EQ(d->lblLimitePedidoC->text(), QStringLiteral("700,00"));
            EXPECT_EQ(d->lblPendentesC->text(), QStringLiteral("1.200,00"));
            // isVisibleTo() tells whether the label would be visible with the window shown, so the
            // check does not depend on the window being on screen.
            EXPECT_EQ(d->lblRede->isVisibleTo(d), k.filial);
            EXPECT_EQ(d->lblLimitePedidoR->isVisibleTo(d), k.filial);
            EXPECT_EQ(d->lblSaldoR->isVisibleTo(d), k.filial);
            // The figure is the head office's 9000, not the customer's 700; without a head office
            // the column is hidden and its text is not checked.
            if (k.filial) {
                EXPECT_EQ(d->lblLimitePedidoR->text(), QStringLiteral("9.000,00"));
            }
            EXPECT_EQ(d->lblSituacao->palette().color(QPalette::WindowText), k.cor);
            return ui::Result::Cancel;
        });
        l.B_AlteraClick();
    }
}

// --- the list ------------------------------------------------------------------------------------

TEST_F(SolicitacaoLimiteTest, PermissaoDaLista)
{
    struct Caso
    {
        const char *nome;
        int ativar;
        Value solicitar;
        QString mensagem; ///< empty: the list stays open
    };
    // Having no permission row is not the same as a row that says 0: the missing row gives the
    // message about the analysis control, the 0 gives the one about permission.
    const Caso casos[] = {
        {"ligada e permitido", 1, Value(1), QString()},
        {"ligada sem permissão", 1, Value(0), kSemPermissao},
        {"desligada", 0, Value(1), kSemAnalise},
        {"sem linha de permissão", 1, Value(), kSemAnalise},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        // Removes the row of the previous pass, so that the case with a null permission really has
        // none and the others insert just one.
        sql(QStringLiteral("DELETE FROM nuvra_ven.permissao_analise_credito WHERE username = $1"),
            {c->usuario});
        analiseCredito(k.ativar, k.solicitar);
        // The records build up over the passes; cleared here, the count of one message below
        // covers this case alone.
        m_dialogs.clearRecords();
        Lista &l = abreSolicitacoes();
        l.FormShow();
        // Lets anything FormShow() may have left queued run before the outcome is checked.
        QCoreApplication::processEvents();
        if (k.mensagem.isEmpty()) {
            EXPECT_TRUE(m_dialogs.messages().isEmpty());
            EXPECT_TRUE(l.MainTable->isActive());
        } else {
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            EXPECT_EQ(m_dialogs.lastMessage().text, k.mensagem);
            EXPECT_EQ(m_dialogs.lastMessage().icon, ui::Icon::Error);
            // It closed itself.
            EXPECT_FALSE(l.MainTable->isActive());
        }
    }
}

// A pending request is drawn in red; a selected row white on the selection colour.
TEST_F(SolicitacaoLimiteTest, CoresDaGrade)
{
    // The hours fix the row numbers used below: the pending request at 8:00 is row 0 and the
    // approved one at 9:00 is row 1.
    solicitacao(QDateTime(kDia, QTime(8, 0)), QStringLiteral("P"));
    solicitacao(QDateTime(kDia, QTime(9, 0)), QStringLiteral("A"));
    Lista &l = abreSolicitacoes();
    struct Caso
    {
        const char *nome;
        int linha;
        bool selecionada;
        QColor texto, fundo;
    };
    // An invalid QColor() means that the handler left that part of the style alone. Row 0 appears
    // twice: pending alone gives red text, but selection takes over and gives white.
    const Caso casos[] = {
        {"pendente", 0, false, QColor(Qt::red), QColor()},
        {"aprovada", 1, false, QColor(), QColor()},
        {"pendente selecionada", 0, true, QColor(Qt::white), QColor(10, 36, 106)},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        // A fresh style for each case, so a colour set in one pass cannot pass for the result of
        // the next.
        ui::CellStyle estilo;
        estilo.selected = k.selecionada;
        l.gridManutencaoCreditoDBBandedTableView1CustomDrawCell(k.linha,
                                                                l.gridManutencaoCredito->column(0),
                                                                estilo);
        EXPECT_EQ(estilo.text, k.texto);
        EXPECT_EQ(estilo.background, k.fundo);
    }
}

// A period covers its whole last day and nothing of the next one.
TEST_F(SolicitacaoLimiteTest, PeriodoCobreDiasInteiros)
{
    // Stored out of time order, so the expected lists also show that the rows are sorted by date
    // and not by order of insertion.
    const qint64 ultimoInstante = solicitacao(QDateTime(kDia, QTime(23, 59, 59)));
    const qint64 diaSeguinte = solicitacao(QDateTime(kDia.addDays(1), QTime(0, 0, 0)));
    const qint64 primeiroInstante = solicitacao(QDateTime(kDia, QTime(0, 0, 0)));
    struct Caso
    {
        const char *nome;
        QDate de, ate;
        QList<qint64> listadas;
    };
    // For the first case 00:00:00 and 23:59:59 of the day are in, while 00:00:00 of the next day
    // is out. A period ending at the last day's midnight would lose the second of them.
    const Caso casos[] = {
        {"o dia", kDia, kDia, {primeiroInstante, ultimoInstante}},
        {"o dia seguinte", kDia.addDays(1), kDia.addDays(1), {diaSeguinte}},
        {"os dois", kDia, kDia.addDays(1), {primeiroInstante, ultimoInstante, diaSeguinte}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        abreSolicitacoes(k.de, k.ate);
        EXPECT_EQ(listadas(), k.listadas);
    }
}

// The typed customer code narrows the list. Empty or 0 means all customers, while a code that is
// unknown or not a number is refused, and the filter then goes back to all.
TEST_F(SolicitacaoLimiteTest, FiltroDeCliente)
{
    const qint64 outro = c->cliente(QStringLiteral("11222333000181"));
    // The hours 8 and 9 set the order in which the two requests are expected.
    const qint64 doPadrao = solicitacao(QDateTime(kDia, QTime(8, 0)));
    const qint64 doOutro = solicitacao(QDateTime(kDia, QTime(9, 0)), QStringLiteral("P"), outro);
    const QString razao = c->sql(QStringLiteral("SELECT razao_social FROM nuvra_fin.cliente "
                                                "WHERE codigo_cliente = $1"),
                                 {c->clientePadrao})
                              .toString();
    struct Caso
    {
        const char *nome;
        QString digitado;
        QString rotulo;
        QList<qint64> listadas;
        bool recusa;
    };
    // The unknown code 999999999999 does not fit in 32 bits, yet it must end in the ordinary
    // unknown-customer message. In the refused cases the expected list is not compared.
    const Caso casos[] = {
        {"vazio", QString(), QStringLiteral("< Todos >"), {doPadrao, doOutro}, false},
        {"zero", QStringLiteral("0"), QStringLiteral("< Todos >"), {doPadrao, doOutro}, false},
        {"cliente", QString::number(c->clientePadrao), razao, {doPadrao}, false},
        {"desconhecido", QStringLiteral("999999999999"), QStringLiteral("< Todos >"), {}, true},
        {"não numérico", QStringLiteral("abc"), QStringLiteral("< Todos >"), {}, true},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        Lista &l = abreSolicitacoes();
        m_dialogs.clearRecords();
        l.edtCliente->setText(k.digitado);
        if (k.recusa) {
            EXPECT_THROW(l.B_LocalizaClick(), Abort);
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            EXPECT_EQ(m_dialogs.lastMessage().text, kClienteDesconhecido);
            EXPECT_EQ(m_dialogs.lastMessage().icon, ui::Icon::Warning);
            EXPECT_TRUE(l.edtCliente->text().isEmpty());
        } else {
            l.B_LocalizaClick();
            EXPECT_TRUE(m_dialogs.messages().isEmpty());
            EXPECT_EQ(listadas(), k.listadas);
        }
        EXPECT_EQ(l.lblCliente->text(), k.rotulo);
    }
}

// "&Novo" of the list files a manual request ('MA') for the typed customer.
TEST_F(SolicitacaoLimiteTest, NovaDaListaEManual)
{
    // The new request is dated by this clock. Fixed on kDia, it falls within the period of the
    // open list, which the last check relies on.
    ui::ScopedClocks relogios({}, ui::fixedClock(QDateTime(kDia, QTime(11, 0))));
    Lista &l = abreSolicitacoes();
    m_dialogs.onModal(kJanelaDetalhe, [&](QWidget *w) {
        auto *d = static_cast<Detalhe *>(w);
        EXPECT_TRUE(d->DBE_Codigo->isEnabled());
        digita(d->DBE_Codigo, QString::number(c->clientePadrao));
        // Runs the exit handler of the code edit by hand, as no focus moves here; the customer's
        // name is expected only after it.
        d->runExit(d->DBE_Codigo);
        EXPECT_FALSE(d->DBE_RazaoSocial->text().isEmpty());
        digita(d->DBE_ValorSolicitado, QStringLiteral("800"));
        d->B_Grava->Click();
        return ui::Result::None;
    });
    l.B_NovoClick();
    c->comoAdministrador();
    EXPECT_EQ(sql(QStringLiteral("SELECT origem FROM nuvra_fin.limite_solicitacao "
                                 "WHERE codigo_cliente = $1"),
                  {c->clientePadrao})
                  .toString(),
              QStringLiteral("MA"));
    // The list was not opened again, so the new request appears only because the command refreshed
    // it.
    EXPECT_EQ(listadas().size(), 1);
}

// The list's delete asks first and, confirmed, removes the request, approved ones included.
TEST_F(SolicitacaoLimiteTest, ExclusaoDaLista)
{
    struct Caso
    {
        const char *nome;
        ui::Result resposta;
        bool fica;
    };
    const Caso casos[] = {
        {"confirmada", ui::Result::Yes, false},
        {"desistiu", ui::Result::No, true},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        // Stored as approved: the editor refuses to change such a request, but the list may still
        // delete it.
        const qint64 id = solicitacao(QDateTime(kDia, QTime(10, 0)), QStringLiteral("A"));
        Lista &l = abreSolicitacoes();
        ASSERT_TRUE(l.MainTable->locate(QStringLiteral("ID_LIMITE_SOLICITACAO"), {Value(id)}));
        // Queued before the click, because the question is asked and answered inside it.
        m_dialogs.pushAnswer(k.resposta);
        l.B_ExcluiClick();
        EXPECT_EQ(m_dialogs.lastMessage().text, QStringLiteral("Deseja excluir registro?"));
        // The list and the table are checked apart: a row could leave the screen without being
        // deleted, or the reverse.
        EXPECT_EQ(listadas().contains(id), k.fica);
        EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_fin.limite_solicitacao "
                                     "WHERE id_limite_solicitacao = $1"),
                      {id})
                      .toInt(),
                  k.fica ? 1 : 0);
    }
}

// --- bad input -----------------------------------------------------------------------------------

// A value not above zero or an unknown customer is refused at save, with the window kept open and
// nothing stored; the reason keeps at most 128 characters.
TEST_F(SolicitacaoLimiteTest, EntradaInvalidaNaoGrava)
{
    struct Caso
    {
        const char *nome;
        QString cliente; ///< empty: the scenario's
        QString valor;
        QString mensagem;
    };
    // Each case has a single fault: the bad values go with a valid customer, and the unknown
    // customer goes with a valid value of 10, so the message shows which check refused it.
    const Caso casos[] = {
        {"sem valor", QString(), QString(), kValorZero},
        {"zero", QString(), QStringLiteral("0"), kValorZero},
        {"negativo", QString(), QStringLiteral("-10,00"), kValorZero},
        {"cliente desconhecido",
         QStringLiteral("999999999999"),
         QStringLiteral("10"),
         kClienteDesconhecido},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        Lista &l = abreSolicitacoes();
        m_dialogs.clearRecords();
        m_dialogs.onModal(kJanelaDetalhe, [&](QWidget *w) {
            auto *d = static_cast<Detalhe *>(w);
            // The code is typed without running the edit's exit handler, so an unknown customer
            // has to be caught by the save itself.
            digita(d->DBE_Codigo,
                   k.cliente.isEmpty() ? QString::number(c->clientePadrao) : k.cliente);
            digita(d->DBE_ValorSolicitado, k.valor);
            d->DBM_Motivo->setPlainText(QString(200, QLatin1Char('x')));
            // The 200 characters are cut as soon as they are set, before the save: 128 stay and 72
            // are dropped.
            EXPECT_EQ(d->DBM_Motivo->toPlainText().size(), 128);
            // Called directly so that the Abort is caught here and the handler can go on to leave
            // the editor.
            EXPECT_THROW(d->B_GravaClick(), Abort);
            EXPECT_EQ(m_dialogs.lastMessage().text, k.mensagem);
            m_dialogs.pushAnswer(ui::Result::No);
            return ui::Result::Cancel;
        });
        l.B_NovoClick();
        // Also switches to the administrator; the next pass returns to the user when it opens the
        // list.
        EXPECT_EQ(pedidosSolicitados(), 0);
    }
}

} // namespace
} // namespace erp::test
