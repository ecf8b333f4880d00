// Releasing an order whose customer the taxpayer registry could not tell: the right of the session,
// the password the server checks, the right of the confirming account, the reason and what is kept.

#include "PedidoFixture.h"

#include "Rotinas.h"
#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "orders/TravaPedido.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "orders/U_Login_Confirmacao.h"
#include "orders/U_MotivoSintegra.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>

namespace erp::test {
namespace {

const char *const Senha = "senha#forte1";

class HabilitaPedidoTest : public PedidoTest
{
protected:
    void SetUp() override
    {
        PedidoTest::SetUp();
        // Logins with a password are made outside the test's transaction, so the confirmation's
        // own connection can use them.
        c->comoAdministrador();
        const qint64 k = c->chave();
        comDireito = QStringLiteral("HAB_%1").arg(k);
        semDireito = QStringLiteral("HABSEM_%1").arg(k);
        for (const QString &papel : {comDireito, semDireito})
            logins.cria(papel, QString::fromLatin1(Senha));
        for (const auto &[papel, libera] : {std::pair{comDireito, 1}, std::pair{semDireito, 0}})
            sql(QStringLiteral("INSERT INTO nuvra_rh.funcionario (nome, username, "
                               "libera_pedido_sem_sintegra) VALUES ($1, $1, $2)"),
                {papel, libera});
        c->comoUsuario();
    }

    /// An order of the scenario with the registry status given, in the window as the user.
    void naJanela(const QString &situacao,
                  int direitoDaSessao,
                  const std::function<void(TF_DigitacaoPedidoDetalhe &, qint64)> &dentro)
    {
        c->comoAdministrador();
        const qint64 p = pedido();
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET situacao_sintegra = $2, fechado = 0 WHERE "
                           "sequencial_pedido = $1"),
            {p, situacao});
        sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET libera_pedido_sem_sintegra = $2 "
                           "WHERE username = $1"),
            {c->usuario, direitoDaSessao});
        c->comoUsuario();
        TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("CA"));
        bool abriu = false;
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalhe"), [&](QWidget *w) {
            abriu = true;
            auto &j = *static_cast<TF_DigitacaoPedidoDetalhe *>(w);
            dentro(j, p);
            m_dialogs.pushAnswer(ui::Result::No);
            j.B_Sair->Click();
            return ui::Result::Cancel;
        });
        l.B_AlteraClick();
        EXPECT_TRUE(abriu);
    }

    /// The confirmation answers with `usuario` and `senha`, cancelling when they are refused.
    void confirmaCom(const QString &usuario, const QString &senha, bool *recusada = nullptr)
    {
        m_dialogs.onModal(QStringLiteral("F_Login_Confirmacao"), [=, this](QWidget *w) {
            auto &d = *static_cast<TF_Login_Confirmacao *>(w);
            EXPECT_EQ(F_Login_Confirmacao, &d);
            EXPECT_EQ(d.Usuario->text(), UsuarioBanco());
            d.Usuario->setText(usuario);
            d.Senha->setText(senha);
            const auto antes = m_dialogs.messages().size();
            d.B_OK->Click();
            if (!d.conectou) {
                if (recusada != nullptr)
                    *recusada = m_dialogs.messages().size() == antes + 1
                                && m_dialogs.messages().last().text
                                       == QStringLiteral("Senha e usuário não combinam !");
                d.B_Cancela->Click();
            }
            return ui::Result::Ok;
        });
    }

    /// The reason dialog: empty "&Ok" first (refused), then `motivo` ("&Cancelar" when empty).
    void motivo(const QString &texto, bool *recusouVazio = nullptr)
    {
        m_dialogs.onModal(QStringLiteral("F_MotivoSintegra"), [=, this](QWidget *w) {
            auto &d = *static_cast<TF_MotivoSintegra *>(w);
            const auto antes = m_dialogs.messages().size();
            d.B_Sair->Click();
            if (recusouVazio != nullptr)
                *recusouVazio = !d.ok && m_dialogs.messages().size() == antes + 1
                                && m_dialogs.messages().last().text
                                       == QStringLiteral("Informe um Motivo!");
            if (texto.isEmpty()) {
                d.SpeedButton1->Click();
            } else {
                d.Memo1->setPlainText(texto);
                d.B_Sair->Click();
            }
            return ui::Result::Ok;
        });
    }

    int ocorrencias(qint64 pedido)
    {
        return sql(QStringLiteral(
                       "SELECT count(*) FROM nuvra_fin.ocorrencia_cliente o JOIN nuvra_ven.pedido "
                       "p ON p.codigo_cliente = o.codigo_cliente WHERE p.sequencial_pedido = $1 "
                       "AND o.tipo_consulta = 'O'"),
                   {pedido})
            .toInt();
    }

    Logins logins;
    QString comDireito;
    QString semDireito;
};

// Refusals before anything is kept: a status that needs no release, the session without the
// right (no dialog shown), a wrong password, and an account that confirms without the right.
TEST_F(HabilitaPedidoTest, RefusalsKeepTheOrderAsItWas)
{
    const QString semPermissao = QStringLiteral("Usuário sem permissão para Habilitar o Pedido");
    struct Caso
    {
        const char *nome;
        const char *situacao;
        int direitoDaSessao;
        bool confirma;
        QString usuario;
        QString senha;
        QString mensagem;
    };
    const Caso casos[] = {
        {"already enabled",
         "H",
         1,
         false,
         {},
         {},
         QStringLiteral(
             "Não é possivel Habilitar o pedido por que o pedido esta com a situação: ")},
        {"session without the right", "N", 0, false, {}, {}, semPermissao},
        {"wrong password",
         "N",
         1,
         true,
         comDireito,
         QStringLiteral("outra"),
         QStringLiteral("Senha e usuário não combinam !")},
        {"confirming account without the right",
         "N",
         1,
         true,
         semDireito,
         QString::fromLatin1(Senha),
         semPermissao},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        naJanela(QString::fromLatin1(k.situacao),
                 k.direitoDaSessao,
                 [&](TF_DigitacaoPedidoDetalhe &j, qint64 p) {
                     m_dialogs.clearRecords();
                     bool recusada = false;
                     if (k.confirma)
                         confirmaCom(k.usuario, k.senha, &recusada);
                     try {
                         j.btnHabilitaPedidoClick();
                     } catch (const Abort &) {
                     }
                     ASSERT_FALSE(m_dialogs.messages().isEmpty());
                     EXPECT_TRUE(m_dialogs.messages().first().text.startsWith(k.mensagem))
                         << m_dialogs.messages().first().text.toStdString();
                     EXPECT_EQ(m_dialogs.modalRuns().contains(
                                   QStringLiteral("F_Login_Confirmacao")),
                               k.confirma);
                     EXPECT_FALSE(
                         m_dialogs.modalRuns().contains(QStringLiteral("F_MotivoSintegra")));
                     EXPECT_EQ(coluna(p, QStringLiteral("situacao_sintegra")).toString(),
                               QString::fromLatin1(k.situacao));
                     EXPECT_EQ(ocorrencias(p), 0);
                     EXPECT_EQ(F_Login_Confirmacao, nullptr);
                 });
    }
}

// The release: the reason is asked again while empty; the order is stored as enabled by the user,
// the reason kept as a customer occurrence, the button disabled and the header back in edit.
// Cancelling the reason saves the header without a status change.
TEST_F(HabilitaPedidoTest, AReleaseKeepsTheStatusAndTheReason)
{
    for (const bool comMotivo : {true, false}) {
        SCOPED_TRACE(comMotivo ? "with a reason" : "reason cancelled");
        naJanela(QStringLiteral("N"), 1, [&](TF_DigitacaoPedidoDetalhe &j, qint64 p) {
            EXPECT_TRUE(j.btnHabilitaPedido->isEnabled());
            const int antes = ocorrencias(p);
            confirmaCom(comDireito, QString::fromLatin1(Senha));
            bool recusouVazio = false;
            motivo(comMotivo ? QStringLiteral("Cliente confirmado por telefone") : QString(),
                   &recusouVazio);
            j.btnHabilitaPedidoClick();
            EXPECT_TRUE(recusouVazio);
            EXPECT_EQ(F_MotivoSintegra, nullptr);
            EXPECT_EQ(j.Cabecalho().state(), db::DataSetState::Edit);
            EXPECT_EQ(coluna(p, QStringLiteral("situacao_sintegra")).toString(),
                      comMotivo ? QStringLiteral("F") : QStringLiteral("N"));
            EXPECT_EQ(ocorrencias(p), antes + (comMotivo ? 1 : 0));
            EXPECT_EQ(j.btnHabilitaPedido->isEnabled(), !comMotivo);
            if (comMotivo) {
                EXPECT_EQ(j.txtSituacaoConsultaSefaz->text(),
                          QStringLiteral("HABILITADO PELO USUÁRIO"));
                EXPECT_EQ(sql(QStringLiteral(
                                  "SELECT o.historico FROM nuvra_fin.ocorrencia_cliente o JOIN "
                                  "nuvra_ven.pedido p ON p.codigo_cliente = o.codigo_cliente "
                                  "WHERE p.sequencial_pedido = $1 AND o.tipo_consulta = 'O' "
                                  "ORDER BY o.sequencial_ocorrencia_cliente DESC LIMIT 1"),
                              {p})
                              .toString(),
                          QStringLiteral("Cliente confirmado por telefone"));
            }
        });
    }
}

// The status, the occurrence and the header's save go together: a save refused because another
// user changed the order meanwhile keeps no occurrence, and the status and its label stay.
TEST_F(HabilitaPedidoTest, AReleaseWhoseSaveIsRefusedKeepsNothing)
{
    naJanela(QStringLiteral("N"), 1, [&](TF_DigitacaoPedidoDetalhe &j, qint64 p) {
        const int antes = ocorrencias(p);
        const QString rotulo = j.txtSituacaoConsultaSefaz->text();
        confirmaCom(comDireito, QString::fromLatin1(Senha));
        motivo(QStringLiteral("Cliente confirmado por telefone"));
        // another user's change of the order, after the window read it
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET obs_cont = 'outro usuário' WHERE "
                           "sequencial_pedido = $1"),
            {p});
        EXPECT_THROW(j.btnHabilitaPedidoClick(), Abort);
        ASSERT_FALSE(m_dialogs.messages().isEmpty());
        EXPECT_EQ(m_dialogs.messages().last().text, QString::fromUtf8(TextoPedidoAlterado));
        EXPECT_EQ(ocorrencias(p), antes);
        EXPECT_EQ(coluna(p, QStringLiteral("situacao_sintegra")).toString(), QStringLiteral("N"));
        c->comoUsuario();
        EXPECT_EQ(j.Cabecalho().fieldByName(QStringLiteral("SITUACAO_SINTEGRA")).asString(),
                  QStringLiteral("N"));
        EXPECT_EQ(j.txtSituacaoConsultaSefaz->text(), rotulo);
        EXPECT_TRUE(j.btnHabilitaPedido->isEnabled());
    });
}

// The load's overdue-debt right is read for the name typed in the shown dialog.
TEST_F(HabilitaPedidoTest, OverdueDebtRightOfTheTypedUser)
{
    c->comoAdministrador();
    sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET permite_cliente_dev_romaneio = 1 WHERE "
                       "username = $1"),
        {comDireito});
    const QString ninguem = QStringLiteral("NINGUEM_%1").arg(c->chave());
    c->comoUsuario();
    for (const auto &[nome, esperado] :
         {std::pair{comDireito, true}, std::pair{semDireito, false}, std::pair{ninguem, false}}) {
        SCOPED_TRACE(nome.toStdString());
        std::unique_ptr<TF_Login_Confirmacao> d(ui::create<TF_Login_Confirmacao>(nullptr));
        F_Login_Confirmacao = d.get();
        d->Usuario->setText(nome);
        EXPECT_EQ(d->permiteClienteDevRomaneio(), esperado);
        F_Login_Confirmacao = nullptr;
    }
}

} // namespace
} // namespace erp::test
